// Field changes on copies of files Access made, read back by this reader and by mdbtools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "FileCopy.h"
#include "Refusals.h"
#include "ReadersAgree.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::Copy;
using test::mdbExport;

constexpr std::size_t kPage = 4096;

std::uint32_t le32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t le16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The data pages (type 1) whose rows belong to the table defined at `tdef`.
std::set<std::uint32_t> dataPagesOf(const std::vector<char>& file, std::uint32_t tdef) {
  std::set<std::uint32_t> out;
  for (std::uint32_t p = 0; p * kPage < file.size(); ++p)
    if (file[p * kPage] == 0x01 && le32(&file[p * kPage + 4]) == tdef) out.insert(p);
  return out;
}

// Rows of those pages that are overflow pointers to rows elsewhere.
int overflowRows(const std::vector<char>& file, std::uint32_t tdef) {
  int n = 0;
  for (std::uint32_t p : dataPagesOf(file, tdef)) {
    const char* page = &file[p * kPage];
    for (int r = 0; r < le16(page + 12); ++r) {
      const std::uint16_t offset = le16(page + 14 + 2 * r);
      n += (offset & 0x4000) && !(offset & 0x8000);
    }
  }
  return n;
}

// Pages of the old file that a change of one table's rows may touch: its definition, its data
// pages, the pages holding its usage maps, the global usage map and long-value pages.
std::set<std::uint32_t> pagesOfTable(const std::vector<char>& file, const TableDef& def) {
  std::set<std::uint32_t> out = dataPagesOf(file, def.page);
  out.insert(def.pages.begin(), def.pages.end());
  out.insert(def.usageMap >> 8);
  out.insert(def.freeMap >> 8);
  out.insert(1);
  for (std::uint32_t p = 0; p * kPage < file.size(); ++p) {
    if (file[p * kPage] == 0x01 && std::memcmp(&file[p * kPage + 4], "LVAL", 4) == 0) out.insert(p);
  }
  return out;
}

// Every page of `before` that differs in `after` is one of `allowed`.
void expectOnlyPagesChanged(const std::vector<char>& before, const std::vector<char>& after,
                            const std::set<std::uint32_t>& allowed) {
  ASSERT_GE(after.size(), before.size());
  for (std::uint32_t p = 0; p * kPage < before.size(); ++p) {
    if (std::memcmp(&before[p * kPage], &after[p * kPage], kPage) != 0) {
      EXPECT_TRUE(allowed.count(p)) << "la página " << p << " no debía cambiar";
    }
  }
}

// A required text column with a default is filled in on the existing rows; a memo column reads
// null on them. mdbtools reads the new definition, rows and properties (zero-length texts
// allowed only where asked).
TEST(JetChanges, AddedColumnsReadBackEverywhere) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  {
    Database db = Database::open(c.path);
    addColumn(db, "Table1", "Nuevo", ColumnSpec{ColumnType::Text, 40, false, false},
              ColumnProperties{true, std::string("\"x\"")});
    addColumn(db, "Table1", "Notas", ColumnSpec{ColumnType::Memo, 0, false, false},
              ColumnProperties{std::nullopt, std::nullopt, true});
  }
  Database db = Database::open(c.path);
  const TableDef def = db.tableDef("Table1");
  ASSERT_EQ(def.columns.size(), 11u);
  EXPECT_EQ(def.columns[9].name, "Nuevo");
  EXPECT_EQ(def.columns[10].kind(), ColumnType::Memo);
  for (const Row& r : db.rows(def)) {
    EXPECT_EQ(r[9], Value("x"));
    EXPECT_TRUE(r[10].isNull());
  }
  const auto schema = test::mdbSchema(c.path);
  ASSERT_EQ(schema.at("Table1").columns.size(), 11u);
  EXPECT_EQ(schema.at("Table1").columns[9].type, "Text");
  EXPECT_TRUE(schema.at("Table1").columns[9].notNull);
  const auto props = test::mdbProp(c.path, "Table1");
  EXPECT_EQ(props.at("Nuevo").at("DefaultValue"), "\"x\"");
  EXPECT_EQ(props.at("Nuevo").count("AllowZeroLength"), 0u);
  EXPECT_EQ(props.at("Notas").at("AllowZeroLength"), "yes");
  const auto rows = test::mdbExport(c.path, "Table1");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][9], "x");
  test::expectReadersAgree(c.path);
}

// Each type change converts every row as Access with Spanish regional settings would (dates and
// decimal commas in text); the other tables' pages and rows do not
// change by a byte.
TEST(JetChanges, AlterConvertsEveryRow) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* column;
    ColumnSpec spec;
    std::vector<std::string> exported;  // the column in mdb-export, both rows
  } cases[] = {
      {"D", {ColumnType::Long}, {"222", "0"}},
      {"E", {ColumnType::Double}, {"333333333", "0"}},
      {"C", {ColumnType::Text, 10}, {"2", "0"}},
      {"A", {ColumnType::Text, 10}, {"abcdefg", "a"}},
      {"B", {ColumnType::Text, 255}, {"hijklmnop", "b"}},
      {"G", {ColumnType::Text, 30}, {"21/09/1974", "12/12/1981"}},
      {"H", {ColumnType::Double}, {"3.5", "0"}},
      {"F", {ColumnType::Text, 30}, {"444,555", "0"}},
      {"I", {ColumnType::Integer}, {"-1", "0"}},
  };
  const std::string original = test::fixture("testV2000.mdb");
  const auto rowsBefore = mdbExport(original, "Table1");
  const auto otherTables = std::vector<std::string>{"Table2", "Table3", "Table4"};
  std::vector<std::vector<std::vector<std::string>>> othersBefore;
  for (const auto& t : otherTables) othersBefore.push_back(mdbExport(original, t));
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.column) + " -> " + std::to_string(int(k.spec.type)));
    Copy c("testV2000.mdb");
    const auto before = bytesOf(c.path);
    TableDef old;
    {
      Database db = Database::open(c.path);
      old = db.tableDef("Table1");
      alterColumn(db, "Table1", k.column, k.spec, false);
    }
    Database db = Database::open(c.path);
    const TableDef def = db.tableDef("Table1");
    const int at = def.findColumn(k.column);
    ASSERT_GE(at, 0);
    EXPECT_EQ(def.columns[at].kind(), k.spec.type);
    const auto rows = mdbExport(c.path, "Table1");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t r = 1; r < rows.size(); ++r)
      for (std::size_t i = 0; i < rows[r].size(); ++i)
        EXPECT_EQ(rows[r][i], int(i) == at ? k.exported[r - 1] : rowsBefore[r][i]) << r << "," << i;
    for (std::size_t t = 0; t < otherTables.size(); ++t)
      EXPECT_EQ(mdbExport(c.path, otherTables[t]), othersBefore[t]);
    expectOnlyPagesChanged(before, bytesOf(c.path), pagesOfTable(before, old));
  }
}

// A boolean lives in the null mask, not among the fixed bytes: a type that needs bytes gets a
// place of its own instead of the boolean's nominal offset 0, which another column uses.
TEST(JetChanges, ABooleanMadeAByteGetsBytesOfItsOwn) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  const auto before = mdbExport(c.path, "Table1");
  {
    Database db = Database::open(c.path);
    addColumn(db, "Table1", "Marca", ColumnSpec{ColumnType::Boolean}, {});
    alterColumn(db, "Table1", "Marca", ColumnSpec{ColumnType::Byte}, false);
  }
  const auto after = mdbExport(c.path, "Table1");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t r = 1; r < after.size(); ++r) {
    EXPECT_EQ(std::vector<std::string>(after[r].begin(), after[r].end() - 1), before[r]);
    EXPECT_EQ(after[r].back(), "0");
  }
  test::expectReadersAgree(c.path);
}

// A column made variable and then fixed again takes no variable slot with it: every reader
// still finds each fixed column of the rewritten rows, the boolean last of all.
TEST(JetChanges, AColumnMadeTextAndBackReadsAsBefore) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  const auto before = mdbExport(c.path, "Table1");
  {
    Database db = Database::open(c.path);
    alterColumn(db, "Table1", "C", ColumnSpec{ColumnType::Text, 10}, false);
    alterColumn(db, "Table1", "C", ColumnSpec{ColumnType::Byte}, false);
    EXPECT_EQ(db.tableDef("Table1").varColumns, 2u);
  }
  EXPECT_EQ(mdbExport(c.path, "Table1"), before);
  test::expectReadersAgree(c.path);
}

// Rows of a table with only fixed columns carry no table of variable offsets; the table's first
// variable column writes them again with one.
TEST(JetChanges, AFirstVariableColumnGivesEveryRowItsOffsets) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("indexTestV2000.mdb");
  {
    Database db = Database::open(c.path);
    alterColumn(db, "Table2", "data", ColumnSpec{ColumnType::Text, 4, true}, false);
    ASSERT_EQ(db.tableDef("Table2").varColumns, 0u);
    addColumn(db, "Table2", "Nota", ColumnSpec{ColumnType::Text, 20}, {});
    addColumn(db, "Table2", "Otra", ColumnSpec{ColumnType::Text, 20}, {});
  }
  const auto rows = mdbExport(c.path, "Table2");
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].back(), "<NULL>");
  test::expectReadersAgree(c.path);
}

// What the database would refuse, or what would lose data, is refused with a description and
// leaves the file byte for byte as it was, with no backup made.
TEST(JetChanges, RefusalsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  using Change = std::function<void(Database&)>;
  struct Case {
    const char* file;
    Change prepare;  // a change made before the file is taken as it was
    Change refused;
    const char* says;
  } cases[] = {
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "A", {ColumnType::Text, 3}, false); },
       "abcdefg"},
      {"testV2000.mdb",
       [](Database& db) {
         addColumn(db, "Table1", "T", {ColumnType::Text, 20}, ColumnProperties{true, "\"uno\""});
       },
       [](Database& db) { alterColumn(db, "Table1", "T", {ColumnType::Long}, false); }, "uno"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "E", {ColumnType::Integer}, false); },
       "333333333"},
      // Even on a table without rows: a memo takes no index, as a new index on one is refused.
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table2", "column1", {ColumnType::Memo}, false); },
       "a un tipo que no admite índices"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "E", {ColumnType::DateTime}, false); },
       "fuera del intervalo de fechas"},
      {"testV2000.mdb",
       [](Database& db) { addColumn(db, "Table1", "N", {ColumnType::Long}, {}); },
       [](Database& db) { alterColumn(db, "Table1", "N", {ColumnType::Long}, true); },
       "nulo"},
      {"testV2000.mdb", nullptr,
       [](Database& db) {
         addColumn(db, "Table1", "Obligatorio", {ColumnType::Long}, ColumnProperties{true, {}});
       },
       "obligatorio sin valor"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { addColumn(db, "Table1", "a", {ColumnType::Long}, {}); }, "ya existe"},
      {"indexTestV2000.mdb", nullptr,
       [](Database& db) { dropColumn(db, "Table1", "otherfk1"); }, "índices o relaciones"},
      {"indexTestV2000.mdb", nullptr, [](Database& db) { dropColumn(db, "Table2", "id"); },
       "índices o relaciones"},
      {"indexTestV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "otherfk1", {ColumnType::Double}, false); },
       "otherfk1"},
      // Bytes are named by their count, never shown raw.
      {"northwind.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Categories", "Picture", {ColumnType::Text, 255}, false); },
       "Un valor binario de 10.746 bytes del campo 'Picture' no se puede guardar como Texto(255): "
       "no es texto."},
      {"testV1997.mdb", nullptr,
       [](Database& db) { addColumn(db, "Table1", "Nuevo", {ColumnType::Long}, {}); },
       "Access 97"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "E", {ColumnType::Numeric, 0, false, false, 5, 2}, false); },
       "tiene más de 3 cifras antes de la coma"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { alterColumn(db, "Table1", "A", {ColumnType::Numeric}, false); },
       "no es un número"},
      {"testV2000.mdb", nullptr,
       [](Database& db) { addColumn(db, "Table1", "D2", {ColumnType::Numeric, 0, false, false, 29, 0}, {}); },
       "no son válidas para un campo Decimal"},
      {"testV2010.accdb", nullptr,
       [](Database& db) { addColumn(db, "Table1", "D2", {ColumnType::Numeric}, {}); },
       "es Decimal"},
      {"odbcLinkerTestV2007.accdb", nullptr,
       [](Database& db) { addColumn(db, "Ordrar", "x", {ColumnType::Long}, {}); },
       "La tabla 'Ordrar' está vinculada a otra base de datos"},
      // A character the order of Access 2010 has no known weight for.
      {"testV2010.accdb", nullptr,
       [](Database& db) { insertValues(db, "Table1", {{"A", Value("Łódź")}}); },
       "no está en el orden de clasificación General"},
  };
  std::string leftOut;  // cases on .accdb files when their folder is absent
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.says);
    if (fs::path(k.file).extension() == ".accdb" && test::accdbFixtures().empty()) {
      leftOut += " " + std::string(k.file);
      continue;
    }
    Copy c(k.file);
    if (k.prepare) {
      Database db = Database::open(c.path);
      k.prepare(db);
      for (const auto& e : fs::directory_iterator(c.dir.path()))
        if (e.path() != fs::path(c.path)) fs::remove(e.path());
    }
    test::expectRefusedUntouched(c.path, k.refused, k.says);
  }
  if (!leftOut.empty())
    GTEST_SKIP() << "no está la carpeta de archivos .accdb: no se ha probado" << leftOut;
}

// Rows that grow past their page move behind overflow pointers, and every reader follows them.
// A damaged file is not changed, since a change built on the damage would spread it: here a
// count of variable columns too small for the table's own, where a new text column would take
// the slot of one of them. Nothing is written, not even the backup.
TEST(JetChanges, ADamagedFileIsNotChanged) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  std::size_t at;
  {
    Database db = Database::open(c.path);
    at = std::size_t{db.findObject("Table1")->tablePage()} * db.format().pageSize +
         db.format().tdefVarColumns;
  }
  auto bytes = bytesOf(c.path);
  bytes[at] = 1;  // of its two
  bytes[at + 1] = 0;
  std::ofstream(c.path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  using Change = std::function<void(Database&)>;
  const Change changes[] = {
      [](Database& db) { addColumn(db, "Table1", "Nuevo", {ColumnType::Text, 20}, {}); },
      [](Database& db) { dropColumn(db, "Table1", "C"); },
      [](Database& db) { alterColumn(db, "Table1", "D", {ColumnType::Long}, false); },
      [](Database& db) { setColumnProperty(db, "Table1", "A", "AllowZeroLength", Value(true)); },
  };
  Database db = Database::open(c.path);
  for (const Change& change : changes) {
    try {
      change(db);
      ADD_FAILURE() << "no se rechazó";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find("tiene la estructura dañada (tabla 'Table1', columna "),
                std::string::npos)
          << f.description();
    }
    EXPECT_TRUE(bytesOf(c.path) == bytes) << "el archivo ha cambiado";
  }
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(c.dir.path())) ++files;
  EXPECT_EQ(files, 1) << "ni copia de seguridad ni diario";
}

TEST(JetChanges, RowsThatNoLongerFitOverflowToOtherPages) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("compIndexTestV2000.mdb");
  auto before = mdbExport(c.path, "Table1");
  const std::string filler(200, 'r');
  std::uint32_t tdef = 0;
  {
    Database db = Database::open(c.path);
    tdef = db.tableDef("Table1").page;
    ASSERT_EQ(overflowRows(bytesOf(c.path), tdef), 0);
    addColumn(db, "Table1", "Relleno", {ColumnType::Text, 255},
              ColumnProperties{true, "\"" + filler + "\""});
  }
  EXPECT_GT(overflowRows(bytesOf(c.path), tdef), 0);
  // mdbtools lists a moved row where it now lives: compare the rows in order.
  auto after = mdbExport(c.path, "Table1");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t r = 0; r < after.size(); ++r) {
    ASSERT_EQ(after[r].size(), 4u);
    EXPECT_EQ(after[r][3], r == 0 ? "Relleno" : filler);
    after[r].pop_back();
  }
  std::sort(after.begin() + 1, after.end());
  std::sort(before.begin() + 1, before.end());
  EXPECT_EQ(after, before);
  {
    Database db = Database::open(c.path);
    EXPECT_EQ(db.rows(db.tableDef("Table1")).size(), before.size() - 1);
    // Rows that live elsewhere grow again: those still fitting where they are stay, the others
    // move once more, and each pointer left in a row's first place leads to it.
    addColumn(db, "Table1", "Relleno2", {ColumnType::Text, 255},
              ColumnProperties{true, "\"" + filler + "\""});
    const auto rows = db.rows(db.tableDef("Table1"));
    ASSERT_EQ(rows.size(), before.size() - 1);
    for (const auto& row : rows) {
      EXPECT_EQ(row[3].text(), filler);
      EXPECT_EQ(row[4].text(), filler);
    }
  }
  test::expectReadersAgree(c.path);
}

// Rows that grow a little (a Long made a Double) leave their page only as many as it must lose:
// the pointer a moved row leaves behind takes 4 bytes, so each move makes room on the page.
TEST(JetChanges, RowsThatGrowALittleMoveOnlyAsManyAsThePageMustLose) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("compIndexTestV2000.mdb");
  auto before = mdbExport(c.path, "Table1");
  std::uint32_t tdef = 0;
  {
    Database db = Database::open(c.path);
    tdef = db.tableDef("Table1").page;
    alterColumn(db, "Table1", "CD_AGENTE", {ColumnType::Double}, false);
  }
  const auto file = bytesOf(c.path);
  // Each row takes 8 bytes more in about 30: a quarter of them move, not all.
  EXPECT_LT(overflowRows(file, tdef), static_cast<int>(before.size()) / 2);
  auto after = mdbExport(c.path, "Table1");
  std::sort(after.begin() + 1, after.end());
  std::sort(before.begin() + 1, before.end());
  EXPECT_EQ(after, before);
  test::expectReadersAgree(c.path);
}

// A required memo added to a table with rows takes its default in every row; a default too long
// for the row is each row's own long value, so that removing one row frees only its own.
TEST(JetChanges, ALongDefaultIsEachRowsOwn) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("compIndexTestV2000.mdb");
  const std::string text(1500, 'm');
  {
    Database db = Database::open(c.path);
    const std::size_t rows = db.rows(db.tableDef("Table1")).size();
    ASSERT_GT(rows, 2u);
    addColumn(db, "Table1", "Notas", {ColumnType::Memo},
              ColumnProperties{true, "\"" + text + "\""});
    bool first = true;
    EXPECT_EQ(deleteValues(db, "Table1", [&](const Row&) { return std::exchange(first, false); }), 1u);
    auto left = db.rows(db.tableDef("Table1"));
    ASSERT_EQ(left.size(), rows - 1);
    for (const auto& row : left) EXPECT_EQ(row[3].text(), text);
    // The same for a long value that an UPDATE gives many rows.
    const std::string other(1500, 'u');
    updateValues(db, "Table1", {{"Notas", Value(other)}}, [](const Row&) { return true; });
    first = true;
    EXPECT_EQ(deleteValues(db, "Table1", [&](const Row&) { return std::exchange(first, false); }), 1u);
    left = db.rows(db.tableDef("Table1"));
    ASSERT_EQ(left.size(), rows - 2);
    for (const auto& row : left) EXPECT_EQ(row[3].text(), other);
  }
  test::expectReadersAgree(c.path);
}

// Decimal fields keep every digit, up to 28 of them, through a new table and its rows, a new
// field with a default, and type changes to and from decimal (rounded half away from zero to
// the scale asked for), as every reader reads them.
TEST(JetChanges, DecimalFieldsKeepEveryDigit) {
  SKIP_WITHOUT_FIXTURES();
  const std::string big = "123456789012345678901234.5678";
  Copy c("testV2000.mdb");
  {
    Database db = Database::open(c.path);
    createTable(db, "Importes",
                {{"Id", {ColumnType::Long}, {}},
                 {"Precio", {ColumnType::Numeric, 0, false, false, 10, 2}, {}},
                 {"Grande", {ColumnType::Numeric, 0, false, false, 28, 4}, {}}});
    insertValues(db, "Importes", {{"Id", Value(1)}, {"Precio", Value("12.345")}, {"Grande", Value(big)}});
    insertValues(db, "Importes", {{"Id", Value(2)}, {"Precio", Value(-0.5)}, {"Grande", Value(-1)}});
    insertValues(db, "Importes", {{"Id", Value(3)}});
    addColumn(db, "Table1", "Tasa", {ColumnType::Numeric, 0, false, false, 6, 3},
              ColumnProperties{true, std::string("1.5")});
    alterColumn(db, "Table1", "E", {ColumnType::Numeric, 0, false, false, 12, 2}, false);
    alterColumn(db, "Importes", "Grande", {ColumnType::Numeric, 0, false, false, 28, 2}, false);
    alterColumn(db, "Importes", "Precio", {ColumnType::Double}, false);
  }
  const auto importes = test::mdbExport(c.path, "Importes");
  ASSERT_EQ(importes.size(), 4u);
  EXPECT_EQ(importes[1], (std::vector<std::string>{"1", "12.35", "123456789012345678901234.57"}));
  EXPECT_EQ(importes[2], (std::vector<std::string>{"2", "-0.5", "-1.00"}));
  EXPECT_EQ(importes[3], (std::vector<std::string>{"3", "<NULL>", "<NULL>"}));
  const auto table1 = test::mdbExport(c.path, "Table1");
  ASSERT_EQ(table1.size(), 3u);
  const int e = Database::open(c.path).tableDef("Table1").findColumn("E");
  EXPECT_EQ(table1[1][static_cast<std::size_t>(e)], "333333333.00");
  EXPECT_EQ(table1[1].back(), "1.500");
  EXPECT_EQ(table1[2].back(), "1.500");
  EXPECT_EQ(test::mdbSchema(c.path).at("Importes").columns[2].type, "Numeric");
  test::expectReadersAgree(c.path);
}

// Values longer than a row can hold go to long-value pages and come back: text to memo and
// back, a memo too long for the new text size refused.
TEST(JetChanges, LongValuesMoveBetweenTextAndMemo) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  const std::string longText(200, 'm');
  const std::string tooLong(300, 'n');
  {
    Database db = Database::open(c.path);
    addColumn(db, "Table1", "Nota", {ColumnType::Memo}, ColumnProperties{true, "\"" + longText + "\""});
    addColumn(db, "Table1", "Larga", {ColumnType::Memo}, ColumnProperties{true, "\"" + tooLong + "\""});
    alterColumn(db, "Table1", "Nota", {ColumnType::Text, 255}, false);
    EXPECT_THROW(alterColumn(db, "Table1", "Larga", {ColumnType::Text, 255}, false), Failure);
    alterColumn(db, "Table1", "Nota", {ColumnType::Memo}, false);
  }
  const auto rows = mdbExport(c.path, "Table1");
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t r = 1; r < 3; ++r) {
    EXPECT_EQ(rows[r][9], longText);
    EXPECT_EQ(rows[r][10], tooLong);
  }
  Database db = Database::open(c.path);
  const TableDef def = db.tableDef("Table1");
  EXPECT_EQ(def.columns[def.findColumn("Nota")].kind(), ColumnType::Memo);
  EXPECT_EQ(def.columns[def.findColumn("Larga")].kind(), ColumnType::Memo);
}

// A definition that outgrows its page goes on over new ones, and shrinks back when the columns
// go; every reader follows the chain.
TEST(JetChanges, DefinitionsGrowOverSeveralPagesAndShrinkBack) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  const auto nameOf = [](int i) { return "Columna añadida número " + std::to_string(i) + "; 'y'"; };
  std::size_t pagesBefore = 0;
  {
    Database db = Database::open(c.path);
    pagesBefore = db.tableDef("Table1").pages.size();
    for (int i = 0; i < 60; ++i)
      addColumn(db, "Table1", nameOf(i), {i % 2 ? ColumnType::Long : ColumnType::Text, 30}, {});
    EXPECT_GT(db.tableDef("Table1").pages.size(), pagesBefore);
  }
  test::expectReadersAgree(c.path);
  {
    Database db = Database::open(c.path);
    const TableDef def = db.tableDef("Table1");
    ASSERT_EQ(def.columns.size(), 69u);
    EXPECT_EQ(def.columns.back().name, nameOf(59));
    for (int i = 0; i < 60; ++i) dropColumn(db, "Table1", nameOf(i));
    EXPECT_EQ(db.tableDef("Table1").pages.size(), pagesBefore);
  }
  test::expectReadersAgree(c.path);
}

}  // namespace
}  // namespace brenik::jet
