// The structure checker: every file Access made is sound; each kind of damage is found, and no
// damage makes it crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "FileCopy.h"
#include "Fixtures.h"
#include "Refusals.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/Rows.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/TableDefImage.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::joined;
using test::fixture;
using Bytes8 = std::vector<std::uint8_t>;

Bytes8 bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes8 out(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

bool isJet3(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[0x15] = {};
  in.read(head, sizeof head);
  return head[0x14] == 0;
}

// Where a row lies in the file.
std::size_t offsetOf(const RowSlot& row, std::uint32_t pageSize) {
  return std::size_t{row.page.bytes.page()} * pageSize +
         static_cast<std::size_t>(row.bytes.data() - row.page.bytes.data());
}

std::vector<std::uint32_t> dataPages(Database& db, const TableDef& t) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t p : usageMapPages(db.pager(), t.usageMap, t.page)) {
    const Page page = db.pager().page(p, "");
    if (page.type() == kDataPage && page.bytes.u32(4) == t.page) out.push_back(p);
  }
  return out;
}

// Sets or clears the bit of `page` in the inline usage map the row `pointer` names.
void setMapBit(Database& db, Bytes8& file, std::uint32_t pointer, std::uint32_t page, bool on) {
  const RowSlot map = rowAt(db.pager(), pointer, "");
  ASSERT_EQ(map.bytes.u8(0), 0) << "mapa en línea";
  const std::uint32_t bit = page - map.bytes.u32(1);
  std::uint8_t& byte = file[offsetOf(map, db.format().pageSize) + 5 + bit / 8];
  byte = static_cast<std::uint8_t>(on ? byte | (1u << (bit % 8)) : byte & ~(1u << (bit % 8)));
}

// The first memo or OLE value of `table` stored in a chain of rows: the pointer to its first row.
std::uint32_t firstChain(Database& db, const std::string& table) {
  const TableDef t = db.tableDef(table);
  std::uint32_t found = 0;
  scanStoredRows(db.pager(), t, [&](const jet::Bytes& row) {
    const StoredRow stored(db.format(), t, row);
    for (std::size_t i = 0; i < t.columns.size() && found == 0; ++i) {
      if (!t.columns[i].isLongValue() || !stored.present(i)) continue;
      const jet::Bytes field = stored.data(i);
      if (field.size() >= 12 && (field.u32(0) & 0xC0000000u) == 0) found = field.u32(4);
    }
    return found == 0;
  });
  return found;
}

// The first row of a user table that moved to another page: the pointer left in its place, and
// where that place is.
std::pair<RowSlot, std::uint32_t> firstMovedRow(Database& db) {
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable() || o.isSystem()) continue;
    const TableDef t = db.tableDef(o.tablePage());
    for (std::uint32_t p : dataPages(db, t)) {
      const Page page = db.pager().page(p, "");
      for (std::uint16_t r = 0; r < rowCount(page, db.format()); ++r) {
        const RowSlot row = rowOf(page, db.format(), r);
        if (row.overflow && !row.deleted) return {row, p << 8 | r};
      }
    }
  }
  ADD_FAILURE() << "no hay filas desplazadas";
  return {};
}

// Where the row pointers of the first two entries of an index leaf lie in the file, for the
// first leaf of a user table's index whose first two keys differ.
std::pair<std::size_t, std::size_t> twoEntryPointers(Database& db) {
  const std::uint32_t size = db.format().pageSize;
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable() || o.isSystem()) continue;
    const TableDef t = db.tableDef(o.tablePage());
    for (const RealIndex& r : t.realIndexes) {
      for (std::uint32_t leaf : readIndexTree(db.pager(), r.firstPage).leaves) {
        const Page page = db.pager().page(leaf, "");
        const IndexPage decoded = decodeIndexPage(page.bytes);
        if (decoded.entries.size() < 2 || decoded.entries[0].key == decoded.entries[1].key) continue;
        // The entry bitmap marks where each entry ends; the pointer is an entry's last 4 bytes.
        std::vector<std::size_t> ends;
        for (std::size_t bit = 1; ends.size() < 2; ++bit)
          if (page.bytes.u8(indexpage::kBitmap + bit / 8) & (1u << (bit % 8)))
            ends.push_back(std::size_t{leaf} * size + indexpage::kEntries + bit - 4);
        return {ends[0], ends[1]};
      }
    }
  }
  ADD_FAILURE() << "ningún índice con dos claves distintas en una hoja";
  return {};
}

// And so are those the Java library for Jet files wrote. Access 2007 and later files too: their
// complex, calculated, Large Number and Date/Time Extended columns, types Access keeps without
// knowing them, a user table whose count Access 2010 left behind.
TEST(JetChecker, EveryJet4FileAccessMadeIsSound) {
  SKIP_WITHOUT_FIXTURES();
  std::vector<std::string> files = test::fixtureFiles();
  const std::vector<std::string> accdb = test::accdbFixtureFiles();
  files.insert(files.end(), accdb.begin(), accdb.end());
  // filas200k.mdb and the grande2000 files are checked by bench/run: they take seconds here.
  for (const char* name : {"cotejo_general.mdb", "guid_binario.mdb", "cotejo_general_2010.accdb"})
    files.push_back(std::string(BRENIK_FIXTURES) + "/generated/" + name);
  int checked = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no está " << path;
    if (isJet3(path)) continue;
    Database db = Database::open(path);
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
    ++checked;
  }
  EXPECT_GE(checked, accdb.empty() ? 20 : 40);
  if (accdb.empty()) GTEST_SKIP() << "no está la carpeta de archivos .accdb: no se han comprobado";
}

TEST(JetChecker, Jet3FilesAreNotChecked) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("testV1997.mdb"));
  try {
    checkDatabase(db);
    ADD_FAILURE() << "se ha comprobado";
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("Access 97"), std::string::npos) << f.description();
  }
}

// What is Access 2007's own is a note there, and damage in a file of Access 2000-2003: a column
// of a type the format does not have, a user table whose count is not its rows'.
TEST(JetChecker, WhatAnAccdbKeepsIsDamageInAnMdb) {
  SKIP_WITHOUT_FIXTURES();
  const std::string mdb = fixture("testV2000.mdb");
  Database db = Database::open(mdb);
  const TableDef def = db.tableDef("Table1");
  Bytes8 bytes = bytesOf(mdb);
  // The first column entry's type byte, found by the entry's bytes in its definition page: a
  // type of Access 2007's unsupportedFieldsTestV2007.
  const ByteString entry = readTableDefImage(db.pager(), def.page).columns.at(0);
  const auto page = bytes.begin() + static_cast<long>(std::size_t{def.page} * db.format().pageSize);
  const auto at = std::search(page, page + db.format().pageSize, entry.begin(), entry.end());
  ASSERT_NE(at, page + db.format().pageSize);
  *at = 71;
  Database damaged = Database::openBuffer(bytes, "copia");
  EXPECT_NE(joined(checkDatabase(damaged).findings).find("tipo 71 desconocido"), std::string::npos);
  if (test::accdbFixtures().empty()) GTEST_SKIP() << "no está la carpeta de archivos .accdb";
  Database accdb = Database::open(test::accdbFixture("unsupportedFieldsTestV2007.accdb"));
  const CheckReport report = checkDatabase(accdb);
  EXPECT_EQ(joined(report.findings), "");
  EXPECT_NE(joined(report.notes).find("'UnknownFix': tipo 71 que este programa no conoce"),
            std::string::npos)
      << joined(report.notes);
}

// One kind of damage made to a copy of a fixture, and what the checker must say of it.
struct Damage {
  const char* name;
  const char* file;
  std::function<void(Database& original, Bytes8& copy)> make;
  const char* says;
  const char* place = nullptr;  // the table it lies in ("": the file's own structures), if known
};

TEST(JetChecker, FindsEachKindOfDamage) {
  SKIP_WITHOUT_FIXTURES();
  const std::uint32_t page = 4096;
  // The second entry names the first one's row: that row has two entries, the other none.
  const auto entryOfAnotherRow = [](Database& db, Bytes8& b) {
    const auto [first, second] = twoEntryPointers(db);
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(first), 4,
                b.begin() + static_cast<std::ptrdiff_t>(second));
  };
  const Damage cases[] = {
      {"página de datos marcada libre en el mapa global", "testV2000.mdb",
       [](Database& db, Bytes8& b) {
         setMapBit(db, b, 1u << 8, dataPages(db, db.tableDef("Table1"))[0], true);
       },
       "el mapa global la da por libre", ""},
      // The page itself is only said (Access leaves such pages), but its rows are lost.
      {"página de datos que el mapa de su tabla no lista", "testV2000.mdb",
       [](Database& db, Bytes8& b) {
         const TableDef t = db.tableDef("Table1");
         setMapBit(db, b, t.usageMap, dataPages(db, t)[0], false);
       },
       "la definición cuenta 2 filas y la tabla tiene 0", "Table1"},
      {"página de datos puesta a cero", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const std::uint32_t p = dataPages(db, db.tableDef("Table1"))[0];
         std::memset(b.data() + std::size_t{p} * page, 0, page);
       },
       "que no es una página de datos de la tabla", "Table1"},
      {"cadena de valor largo cortada", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const std::uint32_t chain = firstChain(db, "MSysObjects");
         ASSERT_NE(chain, 0u) << "no hay valores largos encadenados";
         const RowSlot first = rowAt(db.pager(), chain, "");
         std::memset(b.data() + offsetOf(first, page), 0, 4);
       },
       "el valor largo dice medir", "MSysObjects"},
      {"filas contadas de más en la definición", "testV2000.mdb",
       [&](Database& db, Bytes8& b) { ++b[std::size_t{db.tableDef("Table1").page} * page + 16]; },
       "la definición cuenta", "Table1"},
      {"espacio libre mal contado en una página", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         ++b[std::size_t{dataPages(db, db.tableDef("Table1"))[0]} * page + 2];
       },
       "bytes libres", "Table1"},
      {"fila que se sale de su sitio", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const std::size_t at = std::size_t{dataPages(db, db.tableDef("Table1"))[0]} * page + 14;
         b[at] = 4;  // row 0 starting inside the row table
         b[at + 1] = 0;
       },
       "fila 0: empieza en 4", "Table1"},
      {"fila desplazada que apunta a una fila viva", "overflowTestV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const auto [moved, itself] = firstMovedRow(db);
         std::uint8_t* at = b.data() + offsetOf(moved, page);
         for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(itself >> (8 * i));
       },
       "que no es una fila desplazada"},
      {"fila desplazada que nadie señala", "overflowTestV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const std::uint32_t itself = firstMovedRow(db).second;  // deleted: its row stays behind
         b[std::size_t{itself >> 8} * page + 14 + 2 * (itself & 0xFF) + 1] |= 0xC0;
       },
       "ninguna fila la señala"},
      {"dos entradas de índice intercambiadas", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const auto [first, second] = twoEntryPointers(db);
         for (int i = 0; i < 4; ++i) std::swap(b[first + i], b[second + i]);
       },
       "no tiene la clave de la fila"},
      {"entrada de índice con la fila de otra", "testV2000.mdb",
       entryOfAnotherRow,
       "tiene más de una entrada"},
      {"fila sin entrada de índice", "testV2000.mdb",
       entryOfAnotherRow,
       "no tiene entrada en el índice"},
      // A pointer's last byte is its row on the page.
      {"entrada de índice de una fila que no existe", "testV2000.mdb",
       [&](Database& db, Bytes8& b) { b[twoEntryPointers(db).first + 3] = 0xEE; },
       "no corresponde a ninguna fila de la tabla"},
      {"página de índice que su mapa no lista", "testV2000.mdb",
       [&](Database& db, Bytes8& b) {
         const auto leaf = static_cast<std::uint32_t>(twoEntryPointers(db).first / page);
         // The leaf's index: the one whose tree holds it; its map pointer precedes its first page.
         for (const CatalogObject& o : db.objects()) {
           if (!o.isTable() || o.isSystem()) continue;
           const TableDef t = db.tableDef(o.tablePage());
           const TableDefImage image = readTableDefImage(db.pager(), t.page);
           for (std::size_t r = 0; r < t.realIndexes.size(); ++r) {
             const auto pages = readIndexTree(db.pager(), t.realIndexes[r].firstPage).pages;
             if (std::find(pages.begin(), pages.end(), leaf) != pages.end())
               setMapBit(db, b, le32(image.realIndexes[r].data() + db.format().realIndexFirstPage - 4), leaf,
                         false);
           }
         }
       },
       "su mapa de páginas no lista la página"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    Bytes8 copy = bytesOf(fixture(d.file));
    {
      Database original = Database::openBuffer(copy);
      d.make(original, copy);
    }
    Database damaged = Database::openBuffer(copy);
    const CheckReport report = checkDatabase(damaged);
    const std::string found = joined(report.findings);
    EXPECT_NE(found.find(d.says), std::string::npos) << found;
    if (d.place) {
      EXPECT_TRUE(report.damaged.count(d.place)) << found;
    }
  }
}

// Access leaves data pages that no map lists (northwind.mdb: four of MSysNavPaneObjectIDs) and
// reads past them: they are said apart, and are not damage.
TEST(JetChecker, PagesAccessLeavesBehindAreNotesNotDamage) {
  SKIP_WITHOUT_FIXTURES();
  Database db = Database::open(fixture("northwind.mdb"));
  const CheckReport report = checkDatabase(db);
  EXPECT_EQ(joined(report.findings), "");
  std::size_t unlisted = 0;
  for (const std::string& n : report.notes)
    unlisted += n.find(
                    "es una página de datos de la tabla 'MSysNavPaneObjectIDs' que su mapa de "
                    "páginas no lista") != std::string::npos;
  EXPECT_EQ(unlisted, 4u) << joined(report.notes);
}

// A change is refused where damage lies in what it reads or writes (its table, the catalog, the
// file's map of pages) and leaves the file as it was. Damage elsewhere is said once, and the
// changes are made.
TEST(JetChecker, AChangeIsRefusedOnlyWhereTheDamageIs) {
  SKIP_WITHOUT_FIXTURES();
  const std::uint32_t page = 4096;
  const auto miscount = [&](const char* table) {
    return [=](Database& db, Bytes8& b) { ++b[std::size_t{db.tableDef(table).page} * page + 16]; };
  };
  const struct {
    const char* name;
    std::function<void(Database&, Bytes8&)> damage;
    bool refused;  // a change to Table1
  } cases[] = {
      {"filas de Table2 mal contadas", miscount("Table2"), false},
      {"filas de Table1 mal contadas", miscount("Table1"), true},
      {"página de Table1 libre en el mapa global",
       [](Database& db, Bytes8& b) {
         setMapBit(db, b, 1u << 8, dataPages(db, db.tableDef("Table1"))[0], true);
       },
       true},
      {"valor largo del catálogo cortado",
       [&](Database& db, Bytes8& b) {
         std::memset(
             b.data() + offsetOf(rowAt(db.pager(), firstChain(db, "MSysObjects"), ""), page), 0, 4);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Copy copy("testV2000.mdb");
    Bytes8 bytes = bytesOf(copy.path);
    {
      Database original = Database::openBuffer(bytes);
      c.damage(original, bytes);
    }
    std::ofstream(copy.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Database db = Database::open(copy.path);
    std::vector<std::string> notices;
    db.setNotice([&](const Notice& n) { notices.push_back(n.text); });
    for (const char* column : {"Nuevo", "Otro"}) {
      try {
        addColumn(db, "Table1", column, {ColumnType::Long}, {});
        EXPECT_FALSE(c.refused) << "se ha cambiado";
      } catch (const Failure& f) {
        EXPECT_TRUE(c.refused) << f.description();
        EXPECT_NE(f.description().find("tiene la estructura dañada ("), std::string::npos)
            << f.description();
        EXPECT_TRUE(bytesOf(copy.path) == bytes) << "el archivo ha cambiado";
      }
    }
    if (c.refused) continue;
    const auto said = std::count_if(notices.begin(), notices.end(), [](const std::string& n) {
      return n.find(
                 "tiene la estructura dañada en la tabla 'Table2'; los cambios que no llegan a lo "
                 "dañado se hacen") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << notices.size() << " avisos";
    EXPECT_GE(db.tableDef("Table1").findColumn("Otro"), 0);
  }
}

// Random bytes changed in many copies: findings or a refusal to open, never a crash or a hang.
TEST(JetChecker, RandomDamageNeverCrashes) {
  SKIP_WITHOUT_FIXTURES();
  const Bytes8 original = bytesOf(fixture("delColTestV2000.mdb"));
  std::mt19937 random(20240601);
  int withFindings = 0;
  for (int copy = 0; copy < 60; ++copy) {
    Bytes8 b = original;
    for (int k = 0; k < 40; ++k) b[random() % b.size()] = static_cast<std::uint8_t>(random());
    try {
      Database db = Database::openBuffer(b);
      withFindings += !checkDatabase(db).findings.empty();
    } catch (const Failure&) {
      // a header too damaged to open
    }
  }
  EXPECT_GT(withFindings, 30);
}

}  // namespace
}  // namespace brenik::jet
