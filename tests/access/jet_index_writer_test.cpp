// Index trees written by this program, on copies of the fixtures: after each change every index
// reads back in order, one entry a row, with the keys of its rows, and mdbtools reads the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "FileCopy.h"
#include "Fixtures.h"
#include "IndexOracle.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/check/Checker.h"
#include "platform/access/file/Database.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/IndexKeys.h"
#include "platform/access/write/IndexWriter.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;

using test::Copy;

// The fixture (as anyFixture names it), or empty when it is not there.
std::string fixturePath(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(test::anyFixture(name), ec) ? test::anyFixture(name) : std::string();
}

// The tree of one index is sound: it reads back (order, links, levels), holds exactly the
// entries of the table's rows as the reader finds them (unless they hold text this program does
// not key), and its usage map lists exactly its pages.
void expectSoundIndex(PageSpace& space, const TableDef& def, const RealIndex& index) {
  const IndexTree tree = readIndexTree(space.pager(), index.firstPage, def.page);
  try {
    const KeyForm form = keyFormOf(space.pager(), def, index, &tree.entries);
    EXPECT_TRUE(tree.entries == test::entriesOfRows(space.pager(), def, index, form));
  } catch (const Failure& e) {
    EXPECT_NE(e.description().find("orden de clasificación General"), std::string::npos);
  }
  std::vector<std::uint32_t> pages = tree.pages;
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(usageMapPages(space.pager(), index.usageMap, def.page), pages);
}

void expectSoundIndexes(const std::string& file) {
  Database db = Database::open(file);
  std::vector<std::uint32_t> tables;
  for (const CatalogObject& o : db.objects())
    if (o.isTable()) tables.push_back(o.tablePage());
  db.change(
      [&](Transaction& t) {
        for (const std::uint32_t page : tables) {
          const TableDef def = readTableDef(t.pager(), page);
          for (const RealIndex& index : def.realIndexes)
            if (keyable(def, index)) expectSoundIndex(t, def, index);
        }
      },
      false);
}

// An indexed column changes type: its rows are converted and its indexes made again, in the
// order of the new keys (a long that becomes text sorts "10" before "2").
TEST(JetIndexWriter, AlteringAnIndexedColumnRebuildsItsIndexes) {
  struct Case {
    const char* file;
    const char* table;
    const char* column;
    ColumnSpec spec;
    const char* mdbType;
  } cases[] = {
      {"generated/cotejo_general.mdb", "Cotejo", "Id", {ColumnType::Double}, "Double"},
      {"generated/cotejo_general.mdb", "CotejoDesc", "Id", {ColumnType::Text, 20}, "Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.table);
    if (fixturePath(c.file).empty()) GTEST_SKIP() << "no está " << c.file;
    Copy copy(c.file);
    std::size_t rows = 0;
    {
      Database db = Database::open(copy.path);
      rows = db.tableDef(c.table).rowCount;
      alterColumn(db, c.table, c.column, c.spec, true);
    }
    expectSoundIndexes(copy.path);
    if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
    const auto schema = test::mdbSchema(copy.path);
    const auto& columns = schema.at(c.table).columns;
    const auto col = std::find_if(columns.begin(), columns.end(),
                                  [&](const test::MdbColumn& m) { return m.name == c.column; });
    ASSERT_NE(col, columns.end());
    EXPECT_EQ(col->type, c.mdbType);
    EXPECT_EQ(test::mdbExport(copy.path, c.table).size(), rows + 1);
  }
}

// Entries removed one by one until the tree is one leaf and then empty, and put back in another
// order until it splits again: the tree stays sound all the way, and the file reads back.
TEST(JetIndexWriter, EntriesInsertedAndRemovedSplitAndMergePages) {
  const std::string from = fixturePath("generated/cotejo_general.mdb");
  if (from.empty()) GTEST_SKIP() << "no está cotejo_general.mdb";
  Copy copy("generated/cotejo_general.mdb");
  {
    Database db = Database::open(copy.path);
    const TableDef def = db.tableDef("Cotejo");
    db.change([&](Transaction& t) {
      const std::size_t text = 1;  // IdxTexto
      const RealIndex& index = def.realIndexes[text];
      const KeyForm form =
          keyFormOf(t.pager(), def, index);
      std::vector<IndexEntry> all = indexEntries(t, def, index, form);
      std::vector<IndexEntry> order = all;
      std::mt19937 random(7);
      std::shuffle(order.begin(), order.end(), random);
      std::size_t maxLeaves = 0, minLeaves = SIZE_MAX;
      for (std::size_t i = 0; i < order.size(); ++i) {
        removeIndexEntry(t, def, text, order[i]);
        if (i % 50 == 0 || i + 1 == order.size()) {
          const IndexTree tree = readIndexTree(t.pager(), index.firstPage, def.page);
          ASSERT_EQ(tree.entries.size(), order.size() - i - 1);
          minLeaves = std::min(minLeaves, tree.leaves.size());
        }
      }
      std::shuffle(order.begin(), order.end(), random);
      for (std::size_t i = 0; i < order.size(); ++i) {
        insertIndexEntry(t, def, text, order[i]);
        if (i % 50 == 0) {
          const IndexTree tree = readIndexTree(t.pager(), index.firstPage, def.page);
          ASSERT_EQ(tree.entries.size(), i + 1);
          maxLeaves = std::max(maxLeaves, tree.leaves.size());
        }
      }
      EXPECT_EQ(minLeaves, 1u);
      EXPECT_GT(maxLeaves, 3u);
      expectSoundIndex(t, def, index);
    });
  }
  expectSoundIndexes(copy.path);
  if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(test::mdbExport(copy.path, "Cotejo").size(), 1152u);
}

// Rows that come with ever larger keys, as an AutoNumber gives them, each land at the end of the
// last leaf, written in place until the leaf is full; going from the end again, each takes the
// last leaf's last entry. The checker finds every index as its rows say at each step, the first
// key of a leaf meets the last of the leaf before it in a unique index, and the file reads back.
TEST(JetIndexWriter, KeysThatGrowLandAtTheEndOfTheLastLeaf) {
  SKIP_WITHOUT_FIXTURES();
  Copy copy("emptyV2000.mdb");
  {
    Database db = Database::open(copy.path);
    createTable(db, "Crece", {{"Clave", {ColumnType::Text, 120}, {}}, {"Cuenta", {ColumnType::Long}, {}}});
    createIndex(db, "Crece", {"PorClave", {{"Clave"}}, false, true});
    createIndex(db, "Crece", {"PorCuenta", {{"Cuenta", true}}});
    // Long keys, so that a leaf holds a few dozen.
    const auto key = [](int i) {
      std::string k = std::to_string(1000 + i);
      return k + std::string(100, 'x');
    };
    const int rows = 160;
    for (int i = 0; i < rows; ++i) {
      insertValues(db, "Crece", {{"Clave", Value(key(i))}, {"Cuenta", Value(i % 7)}});
      if (i % 40 == 39) {
        ASSERT_EQ(test::joined(checkDatabase(db).findings), "") << i;
      }
    }
    const TableDef def = db.tableDef("Crece");
    const auto byKey = std::find_if(def.indexes.begin(), def.indexes.end(),
                                    [](const Index& x) { return x.name == "PorClave"; });
    ASSERT_NE(byKey, def.indexes.end());
    const RealIndex& unique = def.realIndexes[byKey->realIndex];
    ASSERT_GT(readIndexTree(db.pager(), unique.firstPage, def.page).leaves.size(), 2u);
    // Room in every leaf, then the last key of each leaf but the last again, from a row after
    // its own: the entry would begin the next leaf, and is refused as a duplicate.
    const auto gap = [](int i) { return i % 10 == 5; };
    for (int i = 0; i < rows; ++i)
      if (gap(i)) deleteValues(db, "Crece", [&](const Row& r) { return r[0].text() == key(i); });
    const IndexTree tree = readIndexTree(db.pager(), unique.firstPage, def.page);
    db.change([&](Transaction& t) {
      for (std::size_t l = 0; l + 1 < tree.leaves.size(); ++l) {
        IndexEntry again = decodeIndexPage(t.pager().page(tree.leaves[l], "hoja").bytes).entries.back();
        again.pointer = 0xFFFFFF00u;
        EXPECT_THROW(insertIndexEntry(t, def, byKey->realIndex, again), Failure) << l;
      }
    });
    for (int i = rows - 1; i >= rows / 3; --i) {
      EXPECT_EQ(deleteValues(db, "Crece", [&](const Row& r) { return r[0].text() == key(i); }),
                gap(i) ? 0u : 1u);
      if (i % 40 == 0) {
        ASSERT_EQ(test::joined(checkDatabase(db).findings), "") << i;
      }
    }
    EXPECT_EQ(test::joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(copy.path);
}

// The real index named so.
std::size_t realIndexNamed(const TableDef& def, const std::string& name) {
  for (const Index& x : def.indexes)
    if (x.name == name) return x.realIndex;
  ADD_FAILURE() << "no está el índice " << name;
  return 0;
}

std::vector<ByteString> keysOf(Database& db, const std::string& table, const std::string& index) {
  const TableDef def = db.tableDef(table);
  std::vector<ByteString> out;
  for (const IndexEntry& e :
       readIndexTree(db.pager(), def.realIndexes[realIndexNamed(def, index)].firstPage).entries)
    out.push_back(e.key);
  std::sort(out.begin(), out.end());
  return out;
}

// An index written again keeps the form its entries had: a ß of two positions (northwind.mdb,
// made by Access), a GUID in the row's byte order (the Java library's text order is the other).
// An index with no entry to say it refuses a key whose ß the two forms write differently.
TEST(JetIndexWriter, RebuiltIndexesKeepTheFormOfTheirEntries) {
  if (fixturePath("northwind.mdb").empty() || fixturePath("generated/guid_binario.mdb").empty())
    GTEST_SKIP() << "no están northwind.mdb ni guid_binario.mdb";
  {
    Copy copy("northwind.mdb");
    Database db = Database::open(copy.path);
    const std::vector<ByteString> before = keysOf(db, "Products", "ProductName");
    alterColumn(db, "Products", "ProductName", {ColumnType::Text, 40, true}, false);
    EXPECT_TRUE(keysOf(db, "Products", "ProductName") == before);
    // Emptied, the index of the other ß no longer says its form.
    const TableDef def = db.tableDef("Suppliers");
    const std::size_t i = realIndexNamed(def, "CompanyName");
    try {
      db.change("Suppliers", [&](Transaction& t) {
        writeIndexTree(t, def.page, def.realIndexes[i], {});
        rebuildIndex(t, def, i, keyFormOf(t.pager(), def, def.realIndexes[i], {}));
      });
      ADD_FAILURE() << "sin fallo";
    } catch (const Failure& e) {
      EXPECT_NE(e.description().find("'ß' (U+00DF)"), std::string::npos) << e.description();
    }
  }
  Copy copy("generated/guid_binario.mdb");
  {
    Database db = Database::open(copy.path);
    const TableDef def = db.tableDef("Documentos");
    const std::size_t i = realIndexNamed(def, "IdxGuid");
    const RealIndex& index = def.realIndexes[i];
    db.change("Documentos", [&](Transaction& t) {
      const KeyForm stored{false, KeyForm::SharpS::One};
      const std::vector<IndexEntry> entries = indexEntries(t, def, index, stored);
      writeIndexTree(t, def.page, index, entries);
      const KeyForm form =
          keyFormOf(t.pager(), def, index);
      EXPECT_FALSE(form.guidAsText);
      rebuildIndex(t, def, i, keyFormsOf(t, def, def.realIndexes[i].columns[0].number)[i]);
      EXPECT_TRUE(readIndexTree(t.pager(), index.firstPage).entries == entries);
    });
  }
  expectSoundIndexes(copy.path);
}

// A character outside the General order this program knows refuses only the changes that must
// write its index, naming it; the file is left as it was. Other changes to the table are made.
TEST(JetIndexWriter, AnUnknownCharacterRefusesOnlyChangesThatWriteItsIndex) {
  const std::string from = fixturePath("testUnicodeCompV2003.mdb");
  if (from.empty()) GTEST_SKIP() << "no está testUnicodeCompV2003.mdb";
  Copy copy("testUnicodeCompV2003.mdb");
  Database db = Database::open(copy.path);
  try {
    alterColumn(db, "Table", "Unicode", {ColumnType::Text, 255, true}, false);
    ADD_FAILURE() << "sin fallo";
  } catch (const Failure& e) {
    EXPECT_EQ(e.number(), kJetIntegrity);
    EXPECT_NE(e.description().find("no está en el orden de clasificación General admitido"),
              std::string::npos)
        << e.description();
  }
  EXPECT_EQ(test::bytesOf(copy.path), test::bytesOf(from));
  addColumn(db, "Table", "Nuevo", {ColumnType::Long}, {});
  EXPECT_GE(db.tableDef("Table").findColumn("Nuevo"), 0);
}

// A unique index refuses a second entry with the key of another row; the file is unchanged.
TEST(JetIndexWriter, UniqueIndexesRefuseDuplicateKeys) {
  const std::string from = fixturePath("generated/cotejo_general.mdb");
  if (from.empty()) GTEST_SKIP() << "no está cotejo_general.mdb";
  Copy copy("generated/cotejo_general.mdb");
  Database db = Database::open(copy.path);
  const TableDef def = db.tableDef("Cotejo");
  try {
    db.change([&](Transaction& t) {
      const std::vector<IndexEntry> ids = indexEntries(t, def, def.realIndexes[0], KeyForm{});
      insertIndexEntry(t, def, 0, IndexEntry{ids[0].key, ids[1].pointer});
    });
    ADD_FAILURE() << "sin fallo";
  } catch (const Failure& e) {
    EXPECT_EQ(e.number(), kJetIntegrity);
    EXPECT_NE(e.description().find("valores duplicados"), std::string::npos);
  }
  EXPECT_EQ(test::bytesOf(copy.path), test::bytesOf(from));
}

}  // namespace
}  // namespace brenik::jet
