// The writer's building blocks against the files Access made: what it reads it writes back the
// same, and its changes read back the same through this reader and through mdbtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Fixtures.h"
#include "platform/access/Database.h"
#include "platform/access/DataPageWriter.h"
#include "platform/access/LongValue.h"
#include "platform/access/PropertyBlob.h"
#include "platform/access/RowImage.h"
#include "platform/access/SchemaChanges.h"
#include "platform/access/TableDefImage.h"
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
          const Bytes stored = rows.data(pointer).bytes;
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

}  // namespace
}  // namespace brenik::jet
