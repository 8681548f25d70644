// Index trees and keys against the files: for every index of every Jet 4 fixture, the key
// encoded from each row is the entry the file stores, one entry a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Fixtures.h"
#include "platform/access/Database.h"
#include "platform/access/IndexKeys.h"
#include "platform/access/IndexPages.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;

std::string hex(const ByteString& b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string generated(const std::string& name) {
  return (fs::path(BRENIK_FIXTURES) / "generated" / name).string();
}

std::vector<std::string> jet4Files() {
  std::vector<std::string> out;
  for (const std::string& f : test::fixtureFiles())
    if (Database::open(f).format().version == Version::Jet4) out.push_back(f);
  for (const char* name : {"cotejo_general.mdb", "filas200k.mdb", "grande2000_modelo.mdb"}) {
    std::error_code ec;
    if (fs::is_regular_file(generated(name), ec)) out.push_back(generated(name));
  }
  return out;
}

// Tables whose text holds characters outside the supported part of the General order: their
// text indexes are refused, with the character named.
const std::set<std::pair<std::string, std::string>> kRefused{
    {"testUnicodeCompV2003.mdb", "Table"},
    {"cotejo_general.mdb", "CotejoOtros"},
};

// Compares every keyable index of every table of the file with the keys of its rows; returns
// how many indexes it compared.
std::size_t compareIndexes(const std::string& file) {
  Database db = Database::open(file);
  std::vector<std::pair<std::uint32_t, std::string>> tables{{2, "MSysObjects"}};
  for (const CatalogObject& o : db.objects())
    if (o.isTable() && o.tablePage() != 2) tables.emplace_back(o.tablePage(), o.name);
  std::size_t compared = 0;
  const std::string base = fs::path(file).filename().string();
  db.change(
      [&](Transaction& t) {
        for (const auto& [page, name] : tables) {
          const TableDef def = readTableDef(t.pager(), page);
          for (const RealIndex& index : def.realIndexes) {
            if (!keyable(def, index)) continue;
            SCOPED_TRACE("tabla " + name + ", índice en la página " +
                         std::to_string(index.firstPage));
            const IndexTree tree = readIndexTree(t.pager(), index.firstPage, page);
            std::vector<IndexEntry> expected;
            try {
              expected = indexEntries(t, def, index);
            } catch (const Failure& e) {
              EXPECT_TRUE(kRefused.count({base, name})) << e.description();
              EXPECT_NE(e.description().find("no está en el orden de clasificación General"),
                        std::string::npos);
              continue;
            }
            ASSERT_EQ(tree.entries.size(), expected.size());
            const auto [stored, encoded] =
                std::mismatch(tree.entries.begin(), tree.entries.end(), expected.begin());
            if (stored != tree.entries.end())
              ADD_FAILURE() << "entrada " << stored - tree.entries.begin() << ": en el archivo "
                            << hex(stored->key) << " fila " << stored->pointer << ", calculada "
                            << hex(encoded->key) << " fila " << encoded->pointer;
            ++compared;
          }
        }
      },
      false);
  return compared;
}

TEST(JetIndexKeys, EveryIndexOfEveryFileHoldsTheKeysOfItsRows) {
  SKIP_WITHOUT_FIXTURES();
  for (const std::string& file : jet4Files()) {
    SCOPED_TRACE(file);
    EXPECT_GT(compareIndexes(file), 0u);
  }
}

TEST(JetIndexKeys, RefusesCharactersOutsideTheSupportedOrder) {
  for (const char* text : {"Łódź", "Мир", "tab\there", "a\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(text);
    try {
      generalTextKey(text);
      ADD_FAILURE() << "sin fallo";
    } catch (const Failure& e) {
      EXPECT_EQ(e.number(), kJetIntegrity);
      EXPECT_NE(e.description().find("del texto '" + std::string(text) + "'"), std::string::npos);
    }
  }
  try {
    generalTextKey("Łódź");
  } catch (const Failure& e) {
    EXPECT_EQ(e.description(),
              "No se puede calcular la clave de índice del texto 'Łódź': el carácter 'Ł' (U+0141) "
              "no está en el orden de clasificación General admitido.");
  }
}

// A descending column is its ascending part with every byte inverted; a text adds one more end
// byte; a null is the flag alone.
TEST(JetIndexKeys, DescendingColumnsInvertTheirPart) {
  const Format& f = formatFor(Version::Jet4);
  Column longCol;
  longCol.type = static_cast<std::uint8_t>(ColumnType::Long);
  Column textCol;
  textCol.type = static_cast<std::uint8_t>(ColumnType::Text);
  const Cell minusTwo{true, {0xFE, 0xFF, 0xFF, 0xFF}};
  const Cell a{true, {'a', 0}};
  const Cell null{};
  struct Case {
    const Column& column;
    const Cell& cell;
    ByteString ascending;
    ByteString descending;
  } cases[] = {
      {longCol, minusTwo, {0x7F, 0x7F, 0xFF, 0xFF, 0xFE}, {0x80, 0x80, 0x00, 0x00, 0x01}},
      {textCol, a, {0x7F, 0x4A, 0x01, 0x00}, {0x80, 0xB5, 0xFE, 0xFF, 0x00}},
      {longCol, null, {0x00}, {0xFF}},
      {textCol, null, {0x00}, {0xFF}},
  };
  for (const Case& c : cases) {
    ByteString up, down;
    appendColumnKey(up, f, c.column, c.cell, true);
    appendColumnKey(down, f, c.column, c.cell, false);
    EXPECT_EQ(hex(up), hex(c.ascending));
    EXPECT_EQ(hex(down), hex(c.descending));
  }
}

// A damaged tree is a failure that names the page, never a crash or an endless walk.
TEST(JetIndexPages, DamagedTreesFail) {
  const std::string file = generated("cotejo_general.mdb");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) GTEST_SKIP() << "no está " << file;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> original{std::istreambuf_iterator<char>(in), {}};
  // Table Cotejo (definition on page 24): its text index has root 27 over leaves 46 to 54.
  struct Case {
    std::uint32_t page;
    std::size_t offset;
    std::uint8_t value;
    const char* says;
  } cases[] = {
      {27, indexpage::kTail, 27, "dos veces"},
      {27, indexpage::kTail, 0xEE, "no existe"},
      {49, indexpage::kNext, 0, "enlaza"},
      {46, 0, 0x01, "no es de índice"},
      {53, indexpage::kOwner, 28, "pertenece a la tabla"},
      {53, indexpage::kBitmap, 0xFF, "bytes, demasiado pocos"},
      {53, indexpage::kEntries + 1, 0x7E, "fuera de orden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::uint8_t> bytes = original;
    bytes[c.page * 4096 + c.offset] = c.value;
    Database db = Database::openBuffer(std::move(bytes));
    try {
      readIndexTree(db.pager(), 27, 24);
      ADD_FAILURE() << "sin fallo";
    } catch (const Failure& e) {
      EXPECT_NE(e.description().find(c.says), std::string::npos) << e.description();
    }
  }
}

}  // namespace
}  // namespace brenik::jet
