// What the real files hold that mdbtools cannot confirm: index null handling, query kinds,
// deleted-column gaps, relation indexes, Jet 3 text, and how little a catalog load reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Fixtures.h"
#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::fixture;

const Index& indexNamed(const TableDef& t, const std::string& name) {
  for (const Index& x : t.indexes)
    if (x.name == name) return x;
  throw std::runtime_error("no index " + name);
}

std::vector<std::string> columnsOf(const Index& x) {
  std::vector<std::string> out;
  for (const IndexColumn& c : x.columns) out.push_back(c.name + (c.ascending ? "" : " DESC"));
  return out;
}

TEST(JetIndexes, CarryUniqueIgnoreNullsAndRequiredFlags) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("testIndexPropertiesV2000.mdb"));
  struct Case {
    const char* table;
    const char* index;
    std::vector<std::string> columns;
    bool primary, unique, ignoreNulls, required;
  } cases[] = {
      {"TableIgnoreNulls1", "DataIndex", {"data"}, false, false, true, false},
      {"TableIgnoreNulls2", "DataIndex", {"data1", "data2"}, false, false, true, false},
      {"TableUnique1_temp", "DataIndex", {"data"}, false, true, false, false},
      {"TableUnique2_temp", "DataIndex", {"data1", "data2"}, false, true, false, false},
      {"TableUnique2_temp", "PrimaryKey", {"row"}, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.index);
    const TableDef t = db.tableDef(c.table);
    const Index& x = indexNamed(t, c.index);
    EXPECT_EQ(columnsOf(x), c.columns);
    EXPECT_EQ(x.primaryKey(), c.primary);
    EXPECT_EQ(x.unique(), c.unique);
    EXPECT_EQ(x.ignoreNulls(), c.ignoreNulls);
    EXPECT_EQ(x.required(), c.required);
  }
}

TEST(JetIndexes, DescendingColumnsAndJet3Indexes) {
  SKIP_WITHOUT_FIXTURES();
  Database jet4 = Database::open(fixture("compIndexTestV2000.mdb"));
  EXPECT_EQ(columnsOf(indexNamed(jet4.tableDef("Table1"), "CD_AGENTE")),
            std::vector<std::string>{"CD_AGENTE DESC"});
  Database jet3 = Database::open(fixture("indexTestV1997.mdb"));
  const TableDef t = jet3.tableDef("Table1");
  const Index& pk = indexNamed(t, "PrimaryKey");
  EXPECT_TRUE(pk.primaryKey());
  EXPECT_TRUE(pk.unique());
  EXPECT_TRUE(pk.required());
  EXPECT_EQ(columnsOf(pk), std::vector<std::string>{"id"});
}

TEST(JetIndexes, RelationsAddForeignKeyIndexesOnBothTables) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* name : {"indexTestV1997.mdb", "indexTestV2000.mdb"}) {
    SCOPED_TRACE(name);
    Database db = Database::open(fixture(name));
    const TableDef t1 = db.tableDef("Table1");
    const TableDef t2 = db.tableDef("Table2");
    const Index& fk = indexNamed(t1, "Table2Table1");
    EXPECT_TRUE(fk.foreignKey());
    EXPECT_EQ(columnsOf(fk), std::vector<std::string>{"otherfk1"});
    EXPECT_EQ(fk.relatedTablePage, t2.page);
    EXPECT_TRUE(fk.cascadeDeletes);
    EXPECT_FALSE(fk.cascadeUpdates);
    EXPECT_TRUE(indexNamed(t1, "Table3Table1").cascadeUpdates);
    // The referenced side gets its own foreign-key index on the key it shares with the primary key.
    int referenced = 0;
    for (const Index& x : t2.indexes)
      if (x.foreignKey()) {
        ++referenced;
        EXPECT_EQ(columnsOf(x), std::vector<std::string>{"id"});
        EXPECT_EQ(x.realIndex, indexNamed(t2, "PrimaryKey").realIndex);
      }
    EXPECT_EQ(referenced, 1);

    std::map<std::string, std::uint32_t> grbits;
    for (const Relationship& r : db.relationships()) grbits[r.name] = r.grbit;
    EXPECT_EQ(grbits["Table2Table1"], relflag::kCascadeDeletes);
    EXPECT_EQ(grbits["Table3Table1"], relflag::kCascadeUpdates);
  }
}

TEST(JetColumns, DeletedColumnsLeaveGapsThatRowsRespect) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("delColTestV2000.mdb"));
  const TableDef t = db.tableDef("Table1");
  std::vector<std::string> names;
  std::vector<int> numbers;
  for (const Column& c : t.columns) {
    names.push_back(c.name);
    numbers.push_back(c.number);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"id", "id2", "data", "data2"}));
  EXPECT_EQ(numbers, (std::vector<int>{0, 2, 3, 5}));
  EXPECT_GT(t.maxColumns, t.columns.size());
  // mdbtools loses this index's column: it looks columns up by position, not by number.
  EXPECT_EQ(columnsOf(indexNamed(t, "id2")), std::vector<std::string>{"id2"});
}

TEST(JetCatalog, TellsQueryKindsApart) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("queryTestV2000.mdb"));
  struct Case {
    const char* name;
    std::uint32_t kind;
  } cases[] = {
      {"SelectQuery", 0x00},         {"CrosstabQuery", 0x10},    {"DeleteQuery", 0x20},
      {"UpdateQuery", 0x30},         {"AppendQuery", 0x40},      {"MakeTableQuery", 0x50},
      {"DataDefinitionQuery", 0x60}, {"PassthroughQuery", 0x70}, {"UnionQuery", 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CatalogObject* q = db.findObject(c.name, objtype::kQuery);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->queryKind(), c.kind);
    EXPECT_EQ(q->isSelectQuery(), c.kind == 0);
  }
  EXPECT_EQ(db.findObject("SelectQuery"), nullptr);  // not a table
}

TEST(JetCatalog, SystemFlagsAndLookupIgnoringCase) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("indexTestV2000.mdb"));
  const CatalogObject* objects = db.findObject("msysobjects");
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->name, "MSysObjects");
  EXPECT_EQ(objects->tablePage(), 2u);
  EXPECT_TRUE(objects->flags & objflag::kSystem);
  const CatalogObject* nav = db.findObject("MSysNavPaneGroups");
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->isSystem());
  EXPECT_TRUE(nav->isHidden());
  EXPECT_FALSE(db.findObject("Table1")->isSystem());
  try {
    db.tableDef("NoExiste");
    FAIL();
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("No se encuentra la tabla 'NoExiste'"), std::string::npos);
  }
}

TEST(JetRows, Jet3TextAndTypedValues) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("testV1997.mdb"));
  EXPECT_EQ(db.header().version, Version::Jet3);
  EXPECT_EQ(db.format().pageSize, 2048u);
  const TableDef t = db.tableDef("Table1");
  const auto rows = db.rows(t);
  ASSERT_EQ(rows.size(), 2u);
  const Row* r = rows[0][0].text() == "abcdefg" ? &rows[0] : &rows[1];
  EXPECT_EQ((*r)[1], Value("hijklmnop"));
  EXPECT_EQ((*r)[2], Value(2));                 // byte
  EXPECT_EQ((*r)[3], Value(222));               // integer
  EXPECT_EQ((*r)[4], Value(333333333));         // long
  EXPECT_DOUBLE_EQ((*r)[5].number(), 444.555);  // double
  EXPECT_EQ((*r)[6].kind(), Value::Kind::Date);
  EXPECT_EQ((*r)[6].text(), "21/09/1974");
  EXPECT_EQ((*r)[7], Value::currency(35000));  // 3.5
  EXPECT_EQ((*r)[7].kind(), Value::Kind::Currency);
  EXPECT_EQ((*r)[8], Value(true));  // from the null mask
}

TEST(JetRows, ScanStopsWhenAsked) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("compIndexTestV2000.mdb"));
  const TableDef t = db.tableDef("Table1");
  int seen = 0;
  db.scan(t, [&](const Row&) { return ++seen < 3; });
  EXPECT_EQ(seen, 3);
  EXPECT_GT(db.rows(t).size(), 3u);
}

TEST(JetOpen, PathAndBufferReadTheSameCatalog) {
  SKIP_WITHOUT_FIXTURES();
  const std::string path = fixture("testV2003.mdb");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Database fromFile = Database::open(path);
  Database fromMemory = Database::openBuffer(std::move(bytes));
  ASSERT_EQ(fromFile.objects().size(), fromMemory.objects().size());
  for (std::size_t i = 0; i < fromFile.objects().size(); ++i)
    EXPECT_EQ(fromFile.objects()[i].name, fromMemory.objects()[i].name);
  EXPECT_EQ(fromFile.header().codePage, 1252);
}

// Loading every table definition reads the catalog's pages, not the file.
TEST(JetPerformance, CatalogLoadReadsOnlyCatalogPages) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("testV2000.mdb"));
  std::size_t tdefPages = 0;
  for (const CatalogObject& o : db.objects())
    if (o.isTable()) tdefPages += db.tableDef(o.tablePage()).pages.size();
  EXPECT_LT(db.pagesRead(), tdefPages + 16);
  EXPECT_LT(db.pagesRead() * 20, db.pageCount());
}

// The generated 2,000-table pair loads whole while reading only its catalog's pages (the
// time it takes is measured by bench/run, not here).
TEST(JetPerformance, TwoThousandTableCatalogsReadOnlyTheirDefinitions) {
  const std::filesystem::path dir = std::filesystem::path(BRENIK_FIXTURES) / "generated";
  for (const char* name : {"grande2000_modelo.mdb", "grande2000_destino.mdb"}) {
    const std::filesystem::path file = dir / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) GTEST_SKIP() << "no está " << file;
    SCOPED_TRACE(file.string());
    Database db = Database::open(file.string());
    std::size_t tables = 0;
    for (const CatalogObject& o : db.objects())
      if (o.isTable()) {
        db.tableDef(o.tablePage());
        ++tables;
      }
    EXPECT_GE(tables, 2000u);
    EXPECT_LT(db.pagesRead() * 4, db.pageCount());
  }
}

TEST(JetTypes, MapsToTheProvidersAdoTypes) {
  struct Case {
    ColumnType type;
    bool fixed;
    int ado;
  } cases[] = {
      {ColumnType::Boolean, true, 11},  {ColumnType::Byte, true, 17},
      {ColumnType::Integer, true, 2},   {ColumnType::Long, true, 3},
      {ColumnType::Money, true, 6},     {ColumnType::Single, true, 4},
      {ColumnType::Double, true, 5},    {ColumnType::DateTime, true, 7},
      {ColumnType::Binary, false, 204}, {ColumnType::Binary, true, 128},
      {ColumnType::Text, false, 202},   {ColumnType::Text, true, 130},
      {ColumnType::Ole, false, 205},    {ColumnType::Memo, false, 203},
      {ColumnType::Guid, true, 72},     {ColumnType::Numeric, true, 131},
  };
  for (const Case& c : cases) {
    Column col;
    col.type = static_cast<std::uint8_t>(c.type);
    col.flags = c.fixed ? colflag::kFixed : 0;
    EXPECT_EQ(adoType(col), c.ado) << "tipo Jet " << int(col.type);
  }
}

}  // namespace
}  // namespace brenik::jet
