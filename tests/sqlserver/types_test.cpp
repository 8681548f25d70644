// Type numbers and sizes of SQL Server types the SQLite stand-in cannot declare.
#include "platform/sqlserver/Types.h"

#include <gtest/gtest.h>

namespace brenik {
namespace {

using sqlserver::ServerColumnType;

TEST(ServerTypes, AsTheProviderReportsThemForSqlServer2000Clients) {
  struct Case {
    ServerColumnType t;
    int type;
    long size;
    const char* text;
  } cases[] = {
      {{"date", 3, 10, 0}, 202, 10, "date"},
      {{"time", 5, 16, 7}, 202, 16, "time(7)"},
      {{"datetime2", 8, 27, 7}, 202, 27, "datetime2(7)"},
      {{"datetime2", 6, 19, 0}, 202, 19, "datetime2(0)"},
      {{"datetimeoffset", 10, 34, 7}, 202, 34, "datetimeoffset(7)"},
      {{"nvarchar", -1, 0, 0}, 203, 0, "nvarchar(max)"},
      {{"varchar", -1, 0, 0}, 201, 0, "varchar(max)"},
      {{"varbinary", -1, 0, 0}, 205, 0, "varbinary(max)"},
      {{"xml", -1, 0, 0}, 203, 0, "xml"},
      {{"nchar", 20, 0, 0}, 130, 10, "nchar(10)"},
      {{"binary", 6, 0, 0}, 128, 6, "binary(6)"},
      {{"timestamp", 8, 0, 0}, 128, 8, "timestamp"},
      {{"bigint", 8, 19, 0}, 20, 8, "bigint"},
      {{"smalldatetime", 4, 16, 0}, 135, 8, "smalldatetime"},
      {{"smallmoney", 4, 10, 4}, 6, 8, "smallmoney"},
      {{"numeric", 5, 9, 3}, 131, 19, "numeric(9,3)"},
      {{"geography", -1, 0, 0}, 205, 0, "geography"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sqlserver::adoType(c.t), c.type) << c.t.name;
    EXPECT_EQ(sqlserver::definedSize(c.t), c.size) << c.t.name;
    EXPECT_EQ(sqlserver::typeText(c.t), c.text) << c.t.name;
  }
}

}  // namespace
}  // namespace brenik
