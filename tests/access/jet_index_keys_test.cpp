// Index trees and keys against the files: for every index of every Jet 4 fixture, the key
// encoded from each row is the entry the file stores, one entry a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Fixtures.h"
#include "IndexOracle.h"
#include "platform/access/file/Database.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/write/IndexKeys.h"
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

// Every file of Jet 4 pages: Access 2000 to 2019 and those the Java library for Jet files wrote.
std::vector<std::string> jet4Files() {
  std::vector<std::string> out;
  for (const std::string& f : test::allFixtureFiles())
    if (Database::open(f).format().version == Version::Jet4) out.push_back(f);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(generated(""), ec))
    if (e.path().extension() == ".mdb" || e.path().extension() == ".accdb")
      out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Tables whose text holds characters outside the supported part of the General order: their
// text indexes are refused, with the character named ("*": in every file that has the table;
// Access 2010 and later name items of MSysAccessStorage with U+0003 first).
const std::set<std::pair<std::string, std::string>> kRefused{
    {"testUnicodeCompV2003.mdb", "Table"},
    {"cotejo_general.mdb", "CotejoOtros"},
    {"cotejo_general_2010.accdb", "CotejoOtros"},
    {"testEmoticonsV2010.accdb", "data"},
    {"*", "MSysAccessStorage"},
};

// Compares every keyable index of every table of the file with the keys of its rows, in the form
// its entries show; returns how many indexes it compared.
std::size_t compareIndexes(const std::string& file) {
  Database db = Database::open(file);
  std::vector<std::pair<std::uint32_t, std::string>> tables{{2, "MSysObjects"}};
  for (const CatalogObject& o : db.objects())
    if (o.isTable() && o.tablePage() != 2) tables.emplace_back(o.tablePage(), o.name);
  std::size_t compared = 0;
  const std::string base = fs::path(file).filename().string();
  for (const auto& [page, name] : tables) {
    const TableDef def = readTableDef(db.pager(), page);
    for (const RealIndex& index : def.realIndexes) {
      if (!keyable(def, index)) continue;
      SCOPED_TRACE("tabla " + name + ", índice en la página " + std::to_string(index.firstPage));
      const IndexTree tree = readIndexTree(db.pager(), index.firstPage, page);
      KeyForm form = keyFormOf(db.pager(), def, index, &tree.entries);
      if (form.sharpS == KeyForm::SharpS::Unknown) form.sharpS = KeyForm::SharpS::One;
      std::vector<IndexEntry> expected;
      try {
        expected = test::entriesOfRows(db.pager(), def, index, form);
      } catch (const Failure& e) {
        const std::string& d = e.description();
        EXPECT_TRUE(kRefused.count({base, name}) || kRefused.count({"*", name})) << d;
        EXPECT_NE(d.find("no está en el orden de clasificación General"), std::string::npos) << d;
        continue;
      }
      ++compared;
      if (tree.entries.size() != expected.size()) {
        ADD_FAILURE() << tree.entries.size() << " entradas en el archivo, " << expected.size()
                      << " filas";
        continue;
      }
      const auto [stored, encoded] =
          std::mismatch(tree.entries.begin(), tree.entries.end(), expected.begin());
      if (stored != tree.entries.end())
        ADD_FAILURE() << "entrada " << stored - tree.entries.begin() << ": en el archivo "
                      << hex(stored->key) << " fila " << stored->pointer << ", calculada "
                      << hex(encoded->key) << " fila " << encoded->pointer;
    }
  }
  return compared;
}

TEST(JetIndexKeys, EveryIndexOfEveryFileHoldsTheKeysOfItsRows) {
  SKIP_WITHOUT_FIXTURES();
  for (const std::string& file : jet4Files()) {
    SCOPED_TRACE(file);
    EXPECT_GT(compareIndexes(file), 0u);
  }
}

// What Access (or the Java library) wrote two ways is read from each index's entries.
TEST(JetIndexKeys, TheFormOfAnIndexIsReadFromItsEntries) {
  SKIP_WITHOUT_FIXTURES();
  using SharpS = KeyForm::SharpS;
  struct Case {
    std::string file;
    const char* table;
    const char* index;
    bool guidAsText;
    SharpS sharpS;
  } cases[] = {
      {generated("guid_binario.mdb"), "Documentos", "IdxGuid", true, SharpS::Unknown},
      {generated("guid_binario.mdb"), "Documentos", "IdxGuidDesc", true, SharpS::Unknown},
      {test::fixture("northwind.mdb"), "Products", "ProductName", true, SharpS::Two},
      {test::fixture("northwind.mdb"), "Suppliers", "CompanyName", true, SharpS::Two},
      {test::fixture("testUnicodeCompV2003.mdb"), "Table", "Unicode", true, SharpS::One},
      {test::fixture("northwind.mdb"), "Customers", "CompanyName", true, SharpS::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + c.index);
    if (!fs::exists(c.file)) GTEST_SKIP() << "no está " << c.file;
    Database db = Database::open(c.file);
    const TableDef def = db.tableDef(c.table);
    const auto x = std::find_if(def.indexes.begin(), def.indexes.end(),
                                [&](const Index& i) { return i.name == c.index; });
    ASSERT_NE(x, def.indexes.end());
    const RealIndex& index = def.realIndexes[x->realIndex];
    const KeyForm form =
        keyFormOf(db.pager(), def, index);
    EXPECT_EQ(form.guidAsText, c.guidAsText);
    EXPECT_EQ(form.sharpS, c.sharpS);
  }
}

// Keys of Access 2010 and later (cotejo_general_2010.accdb): two bytes a letter, the accents and
// positions of the older order; a character weighed as two letters takes two positions.
TEST(JetIndexKeys, TextKeysOfTheOrderOfAccess2010) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {" caña", "07020e0a0e020e700e020102020219"},
      {"Á", "0e02010e"},
      {"co-op", "0e0a0e7c0e7c0e7e01010101800f0682"},
      {"Æ", "0e020e2101"},
      {"10 ", "0d190d1701"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(hex(generalTextKey(k.text, KeyForm::SharpS::Unknown, 1)), std::string(k.key) + "00");
  }
}

TEST(JetIndexKeys, RefusesCharactersOutsideTheSupportedOrder) {
  for (const char* text : {"Łódź", "Мир", "Ā", "a\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(text);
    try {
      generalTextKey(text, KeyForm::SharpS::One);
      ADD_FAILURE() << "sin fallo";
    } catch (const Failure& e) {
      EXPECT_EQ(e.number(), kJetIntegrity);
      EXPECT_NE(e.description().find("del texto '" + std::string(text) + "'"), std::string::npos);
    }
  }
  try {
    generalTextKey("Łódź", KeyForm::SharpS::One);
  } catch (const Failure& e) {
    EXPECT_EQ(e.description(),
              "No se puede calcular la clave de índice del texto 'Łódź': el carácter 'Ł' (U+0141) "
              "no está en el orden de clasificación General admitido.");
  }
}

// A descending column is its ascending part with every byte inverted but the 09 between binary
// segments (Access-made binIdxTestV2010.accdb); a text adds one more end byte; a null is the
// flag alone. A GUID keys in the order its index uses. A ß weighs "ss" as one position or as two.
TEST(JetIndexKeys, ColumnKeysInBothDirections) {
  const Format& f = formatFor(Version::Jet4);
  const auto column = [](ColumnType type) {
    Column c;
    c.type = static_cast<std::uint8_t>(type);
    c.misc = 1033;
    return c;
  };
  const Column longCol = column(ColumnType::Long), textCol = column(ColumnType::Text),
               binCol = column(ColumnType::Binary), guidCol = column(ColumnType::Guid);
  const auto text = [](const std::string& latin1) {
    ByteString b;
    for (const char c : latin1) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
    return Cell{true, b};
  };
  const Cell guid{true,
                  {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                   0xDD, 0xEE, 0xFF}};
  const KeyForm asText{true, KeyForm::SharpS::One}, asStored{false, KeyForm::SharpS::One},
      twoS{true, KeyForm::SharpS::Two};
  struct Case {
    const char* name;
    const Column& column;
    Cell cell;
    KeyForm form;
    const char* ascending;
    const char* descending;
  } cases[] = {
      {"long -2", longCol, {true, {0xFE, 0xFF, 0xFF, 0xFF}}, asText, "7f7ffffffe", "8080000001"},
      {"texto a", textCol, text("a"), asText, "7f4a0100", "80b5feff00"},
      {"nulo", longCol, {}, asText, "00", "ff"},
      {"texto nulo", textCol, {}, asText, "00", "ff"},
      {"binario de 9 bytes",
       binCol,
       {true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
       asText,
       "7f010203040506070809090000000000000001",
       "80fefdfcfbfaf9f8f709f6fffffffffffffffe"},
      {"binario de 3 bytes",
       binCol,
       {true, {0xFF, 0x09, 0x00}},
       asText,
       "7fff0900000000000003",
       "8000f6fffffffffffffc"},
      {"GUID en orden de texto", guidCol, guid, asText,
       "7f001122334455667709"
       "8899aabbccddeeff08",
       "80ffeeddccbbaa998809"
       "7766554433221100f7"},
      {"GUID en orden de la fila", guidCol, guid, asStored,
       "7f332211005544776609"
       "8899aabbccddeeff08",
       "80ccddeeffaabb889909"
       "7766554433221100f7"},
      // "aß-b": the hyphen's position counts the ß once or twice.
      {"ß de una posición", textCol, text("a\xDF-b"), asText, "7f4a6b6b4c01010101800f068200",
       "80b59494b3fefefefe7ff0f97dff00"},
      {"ß de dos posiciones", textCol, text("a\xDF-b"), twoS, "7f4a6b6b4c010101018013068200",
       "80b59494b3fefefefe7fecf97dff00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteString up, down;
    appendColumnKey(up, f, c.column, c.cell, true, c.form);
    appendColumnKey(down, f, c.column, c.cell, false, c.form);
    EXPECT_EQ(hex(up), c.ascending);
    EXPECT_EQ(hex(down), c.descending);
  }
}

// A ß in a key whose form no entry of the index has shown yet is refused, named, where the two
// forms differ.
TEST(JetIndexKeys, AnUnsettledSharpSIsRefusedWhereTheFormsDiffer) {
  try {
    generalTextKey("Straße-1", KeyForm::SharpS::Unknown);
    ADD_FAILURE() << "sin fallo";
  } catch (const Failure& e) {
    EXPECT_EQ(e.number(), kJetIntegrity);
    EXPECT_NE(e.description().find("'ß' (U+00DF)"), std::string::npos) << e.description();
  }
  EXPECT_EQ(generalTextKey("Straße", KeyForm::SharpS::Unknown),
            generalTextKey("Straße", KeyForm::SharpS::Two));
  // Where ß has two positions, the other letters weighed as two are not known.
  for (const char* text : {"Æsir", "œuvre", "Þór"}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(generalTextKey(text, KeyForm::SharpS::One));
    EXPECT_THROW(generalTextKey(text, KeyForm::SharpS::Two), Failure);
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
