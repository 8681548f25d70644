// What the Access 2007 and 2010 files hold beyond the .mdb ones, where mdbtools cannot confirm
// it: the release and sort order in the header, calculated columns, complex columns and the
// hidden tables behind them, text beyond U+FFFF, Date/Time Extended fields.

#include <gtest/gtest.h>

#include <algorithm>

#include "Fixtures.h"
#include "platform/access/file/Database.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/ExtendedDate.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::accdbFixture;

TEST(JetAccdb, HeaderNamesTheReleaseAndTheSortOrder) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  struct Case {
    const char* file;
    Release release;
    std::uint8_t sortVersion;  // General: 0 as Access 2007 sorts, 1 as Access 2010 does
  } cases[] = {
      {"testV2007.accdb", Release::Ace12, 0},
      {"indexTestV2007.accdb", Release::Ace12, 0},
      {"testV2010.accdb", Release::Ace14, 1},
      {"indexTestV2010.accdb", Release::Ace14, 1},
      // Made by Access 2010 from a 2007 file: the old order stays.
      {"calcFieldTestV2010.accdb", Release::Ace14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Database db = Database::open(accdbFixture(c.file));
    const Header& h = db.header();
    EXPECT_TRUE(h.accdb());
    EXPECT_EQ(h.engine, "Standard ACE DB");
    EXPECT_EQ(h.release, c.release);
    EXPECT_EQ(h.version, Version::Jet4);  // the pages of Jet 4
    EXPECT_EQ(db.format().pageSize, 4096u);
    EXPECT_EQ(h.sortOrder, 1033u);
    EXPECT_EQ(h.sortVersion, c.sortVersion);
    EXPECT_EQ(h.codePage, 1252);
    const TableDef t = db.tableDef("Table1");
    for (const Column& col : t.columns) {
      if (col.kind() == ColumnType::Text) {
        EXPECT_EQ(col.sortVersion, c.sortVersion) << col.name;
      }
    }
  }
}

TEST(JetAccdb, CalculatedColumnsGiveTheirResultsOfTheirResultType) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Database db = Database::open(accdbFixture("calcFieldTestV2010.accdb"));
  const TableDef t = db.tableDef("Table1");
  const auto rows = db.rows(t);
  ASSERT_EQ(rows.size(), 4u);
  const Row& bruce = rows[0];  // Salary 1000000, Popularity 50.325
  // The stored type is not always the result's (MonthlySalary is stored as a double).
  struct Case {
    const char* column;
    int storedType, ado;
    std::uint16_t valueLength;
    Value value;
  } cases[] = {
      {"LastFirst", 0x0A, 202, 486, Value("Wayne, Bruce")},
      {"LastFirstLen", 0x04, 3, 16, Value(12)},
      {"MonthlySalary", 0x07, 6, 16, Value::currency(833333333)},
      {"IsRich", 0x03, 11, 16, Value(true)},
      {"AllNames", 0x0A, 203, 0, Value("Wayne, Bruce=Wayne, Bruce")},  // a memo, a long value
      {"WeeklySalary", 0x07, 131, 16, Value(1000000.0 / 52)},
      {"DecimalTest", 0x10, 131, 16, Value(50.325)},
      {"FloatTest", 0x10, 4, 16, Value(1000000 * 0.13 / 50.325)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const int i = t.findColumn(c.column);
    ASSERT_GE(i, 0);
    const Column& col = t.columns[static_cast<std::size_t>(i)];
    EXPECT_TRUE(col.calculated);
    EXPECT_EQ(col.type, c.storedType);
    EXPECT_EQ(adoType(col), c.ado);
    EXPECT_EQ(col.valueLength(), c.valueLength);
    const Value& v = bruce[static_cast<std::size_t>(i)];
    if (c.value.kind() == Value::Kind::Double) {
      EXPECT_NEAR(v.number(), c.value.number(), 1e-3);
    } else {
      EXPECT_EQ(v.text(), c.value.text());
    }
  }
  // Negative decimals keep their sign.
  EXPECT_NEAR(rows[1][static_cast<std::size_t>(t.findColumn("DecimalTest"))].number(), -36.2222,
              1e-9);
  EXPECT_FALSE(t.columns[static_cast<std::size_t>(t.findColumn("Salary"))].calculated);
}

// Date/Time Extended: read exactly, to the 100 ns, and back to year 1. The file's author typed
// each value again in a text column (US style), which mdbtools and mdb-reader confirm.
TEST(JetAccdb, ExtendedDatesReadExactly) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Database db = Database::open(accdbFixture("extDateTestV2019.accdb"));
  const TableDef t = db.tableDef("Table1");
  const Column& ext = t.columns[static_cast<std::size_t>(t.findColumn("DateExt"))];
  EXPECT_EQ(ext.type, acetype::kExtDate);
  EXPECT_EQ(ext.length, 42);
  EXPECT_EQ(adoType(ext), 135);  // adDBTimeStamp
  struct Case {
    int id;
    const char* value;  // null when the field is
    const char* typed;  // DateExtStr
  } cases[] = {
      {1, "2020-06-17 00:00:00.0000000", "6/17/2020"},
      {3, "2021-06-14 12:45:00.0000000", "6/14/2021 12:45:00.0000000 PM"},
      {6, "2021-06-14 22:45:12.3456789", "6/14/2021 10:45:12.3456789 PM"},
      {8, "0100-06-14 12:45:00.1234567", "6/14/100 12:45:00.1234567 PM"},
      {9, "1265-06-14 12:45:00.0000000", "6/14/1265 12:45:00.0000000 PM"},
      {5, nullptr, nullptr},
  };
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(t.findColumn(name));
  };
  const auto rows = db.rows(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const Row& r) { return r[column("ID")].number() == c.id; });
    ASSERT_NE(row, rows.end());
    const Value& v = (*row)[column("DateExt")];
    if (!c.value) {
      EXPECT_TRUE(v.isNull());
      // Its calculated copy of the (null) ordinary date is stored present but empty: null too.
      EXPECT_TRUE((*row)[column("DateNormalCalc")].isNull());
      continue;
    }
    EXPECT_EQ(v.text(), c.value);
    EXPECT_EQ((*row)[column("DateExtStr")].text(), c.typed);
  }
}

// A Date/Time Extended field that is not of its form is damage, said as such.
TEST(JetAccdb, AMalformedExtendedDateIsDamage) {
  const auto field = [](std::string text) {
    text.resize(42);
    return text;
  };
  const std::string cases[] = {
      field("0000000000000737592:0000000000000000000"),    // no second separator
      field("000000000000073759x:0000000000000000000:7"),  // a letter
      field("0000000000003652059:0000000000000000000:7"),  // past 9999
      field("0000000000000737592:0000000864000000000:7"),  // a whole day of time
      "0000000000000737592:0000000000000000000:7",         // one byte short
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 92,
                      "fila de datos");
    try {
      extendedDateText(bytes);
      ADD_FAILURE() << "leída";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kJetFailure);
      EXPECT_EQ(f.description().rfind("página 92: fila de datos dañada (fecha y hora extendida", 0),
                0u)
          << f.description();
    }
  }
}

TEST(JetAccdb, ComplexColumnsAreKeysIntoHiddenSystemTables) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Database db = Database::open(accdbFixture("complexDataTestV2007.accdb"));
  const TableDef t = db.tableDef("Table1");
  int complex = 0;
  for (const Column& c : t.columns) {
    if (c.type != acetype::kComplex) continue;
    ++complex;
    EXPECT_EQ(adoType(c), 136) << c.name;  // adChapter
  }
  EXPECT_EQ(complex, 3);  // version history, multi-valued, attachments
  const auto rows = db.rows(t);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][static_cast<std::size_t>(t.findColumn("attach-data"))].text(), "4");
  // The tables behind them, and the catalog of them, are the engine's own.
  int hidden = 0;
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable()) continue;
    const bool own = o.name.rfind("f_", 0) == 0 || o.name.rfind("MSysComplex", 0) == 0;
    if (!own) continue;
    ++hidden;
    EXPECT_TRUE(o.isSystem()) << o.name;
  }
  EXPECT_GE(hidden, 14);
}

TEST(JetAccdb, TextBeyondTheBasicPlaneReadsWhole) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Database db = Database::open(accdbFixture("testEmoticonsV2010.accdb"));
  const TableDef t = db.tableDef("data");
  const auto rows = db.rows(t);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][0].text(), "128512");  // U+1F600
  EXPECT_EQ(rows[0][1].text(), "a\xF0\x9F\x98\x80" "a");
}

}  // namespace
}  // namespace brenik::jet
