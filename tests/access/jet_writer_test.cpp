// The writer's building blocks against the files Access made: what it reads it writes back the
// same, and its changes read back the same through this reader and through mdbtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "FileCopy.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/check/Checker.h"
#include "platform/access/file/Database.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/PropertyBlob.h"
#include "platform/access/write/RowImage.h"
#include "platform/access/write/TableDefImage.h"
#include "ui/TempDir.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::fixtureFiles;

std::vector<std::string> jet4Fixtures() {
  std::vector<std::string> out;
  for (const std::string& f : fixtureFiles())
    if (Database::open(f).format().version == Version::Jet4) out.push_back(f);
  return out;
}

// Every definition and every property list of every Jet 4 file is written back byte for byte.
TEST(JetWriterParts, DefinitionsAndPropertyListsRoundTrip) {
  SKIP_WITHOUT_FIXTURES();
  for (const std::string& file : jet4Fixtures()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    std::vector<std::uint32_t> pages{2};
    for (const CatalogObject& o : db.objects())
      if (o.isTable()) pages.push_back(o.tablePage());
    db.change([&](Transaction& t) {
      for (std::uint32_t page : pages) {
        SCOPED_TRACE("página " + std::to_string(page));
        const TableDefImage image = readTableDefImage(t, page);
        const ByteString block = serialize(t.format(), image);
        ByteString stored;
        for (std::size_t i = 0; i < image.chain.size(); ++i) {
          const Page p = t.pager().page(image.chain[i], "definición");
          stored.insert(stored.end(), p.bytes.data() + (i ? 8 : 0), p.bytes.data() + p.bytes.size());
        }
        stored.resize(block.size());
        EXPECT_EQ(block, stored);
      }
      const TableDef catalog = readTableDef(t.pager(), 2);
      const auto lv = static_cast<std::size_t>(catalog.findColumn("LvProp"));
      TableRows rows(t, catalog);
      for (std::uint32_t pointer : rows.pointers()) {
        const Cells cells = cellsOf(t.format(), catalog, rows.data(pointer).bytes);
        if (!cells[lv].present) continue;
        const Bytes field(cells[lv].bytes.data(), cells[lv].bytes.size(), 0, "campo");
        const ByteString blob = readLongValue(t.pager(), field);
        if (blob.size() < 4 || blob[0] != 'M') continue;
        EXPECT_EQ(PropertyBlob(blob).bytes(), blob) << "fila " << pointer;
      }
    }, /*commit=*/false);
  }
}

// Every row of every Jet 4 table, split into its cells and built again, reads the same.
TEST(JetWriterParts, RowsBuiltFromTheirCellsReadTheSame) {
  SKIP_WITHOUT_FIXTURES();
  std::size_t same = 0, total = 0;
  for (const std::string& file : jet4Fixtures()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    std::vector<std::pair<std::string, std::uint32_t>> tables;
    for (const CatalogObject& o : db.objects())
      if (o.isTable()) tables.emplace_back(o.name, o.tablePage());
    for (const auto& [name, page] : tables) {
      const TableDef def = db.tableDef(page);
      db.change([&](Transaction& t) {
        TableRows rows(t, def);
        for (std::uint32_t pointer : rows.pointers()) {
          // The slot keeps its page alive while long values are read from others.
          const RowSlot slot = rows.data(pointer);
          const Bytes& stored = slot.bytes;
          const ByteString built = buildRow(t.format(), def, cellsOf(t.format(), def, stored));
          const Bytes again(built.data(), built.size(), 0, "fila");
          EXPECT_EQ(decodeRow(t.pager(), def, again), decodeRow(t.pager(), def, stored))
              << name << " fila " << pointer;
          ++total;
          same += ByteString(stored.data(), stored.data() + stored.size()) == built;
        }
      }, false);
    }
  }
  std::printf("[ filas ] %zu de %zu iguales byte a byte\n", same, total);
}

// Rows added until they need new pages, rows grown past their page (they move behind overflow
// pointers and keep their place), rows deleted: every reader sees exactly the rows left, and
// the file stays sound.
TEST(JetWriterParts, RowsAreAddedGrownAndDeleted) {
  SKIP_WITHOUT_FIXTURES();
  test::Copy c("overflowTestV2000.mdb");
  // A row of nine text columns, each `text` plus its number.
  const auto rowOf = [](const TableDef& def, const std::string& text) {
    Cells cells(def.columns.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = {true, encodeColumnText(text + std::to_string(i), false)};
    return cells;
  };
  std::multiset<std::string> expected;  // data1 of each row left: every old row is replaced
  {
    Database db = Database::open(c.path);
    const TableDef def = db.tableDef("Table1");
    db.change([&](Transaction& t) {
      TableRows rows(t, def);
      const std::vector<std::uint32_t> old = rows.pointers();
      std::vector<std::uint32_t> added;
      for (int i = 0; i < 60; ++i) {
        const std::string text = "nueva" + std::to_string(i) + "-" + std::string(20, 'x');
        added.push_back(rows.insert(buildRow(t.format(), def, rowOf(def, text))));
        expected.insert(text + "0");
      }
      for (std::uint32_t p : old) {
        const std::string text = "crecida" + std::to_string(p) + std::string(32, 'y');
        rows.replace(p, buildRow(t.format(), def, rowOf(def, text)));
        expected.insert(text + "0");
      }
      for (std::size_t i = 0; i < added.size(); i += 3) {
        rows.remove(added[i]);
        expected.erase(expected.find("nueva" + std::to_string(i) + "-" + std::string(20, 'x') + "0"));
      }
    });
  }
  Database db = Database::open(c.path);
  const TableDef def = db.tableDef("Table1");
  std::multiset<std::string> ours, theirs;
  for (const Row& r : db.rows(def)) ours.insert(r[0].isNull() ? "<NULL>" : r[0].text());
  const auto exported = test::mdbExport(c.path, "Table1");
  for (std::size_t r = 1; r < exported.size(); ++r) theirs.insert(exported[r][0]);
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(theirs, expected);
  EXPECT_EQ(def.rowCount, expected.size());
  EXPECT_EQ(checkDatabase(db).findings, std::vector<std::string>{});
}

}  // namespace
}  // namespace brenik::jet
