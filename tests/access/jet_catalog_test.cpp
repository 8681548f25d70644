// Which MSysObjects rows are tables, linked tables and queries: Access's own objects (forms,
// reports, macros, modules) are stored with negative type numbers and are none of them.

#include <gtest/gtest.h>

#include "platform/access/read/Catalog.h"

namespace brenik::jet {
namespace {

TEST(JetCatalogObjects, OnlyTablesLinksAndQueriesByTheirTypeNumbers) {
  struct Case {
    const char* what;
    int type;
    bool table, linked, query;
  } cases[] = {
      {"table", 1, true, false, false},
      {"database", 2, false, false, false},
      {"container", 3, false, false, false},
      {"linked ODBC table", 4, false, true, false},
      {"query", 5, false, false, true},
      {"linked Access table", 6, false, true, false},
      {"relationship", 8, false, false, false},
      {"form", -32768, false, false, false},
      {"macro", -32766, false, false, false},
      {"report", -32764, false, false, false},  // low bits 4: a linked ODBC table once
      {"module", -32761, false, false, false},
      {"Access property object", -32757, false, false, false},
      {"user", -32758, false, false, false},
      {"negative table number", -32767, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogObject o;
    o.type = c.type;
    EXPECT_EQ(o.isTable(), c.table);
    EXPECT_EQ(o.isLinked(), c.linked);
    EXPECT_EQ(o.isQuery(), c.query);
    EXPECT_EQ(o.isSelectQuery(), c.query);
  }
}

}  // namespace
}  // namespace brenik::jet
