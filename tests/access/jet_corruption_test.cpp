// A damaged file is a Failure that says what and where: never a crash, a hang or a huge
// allocation.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "Fixtures.h"
#include "platform/access/file/Database.h"
#include "platform/access/format/Bytes.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::fixture;

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Opens and reads everything a comparison would: catalog, definitions, rows, relations.
void walk(Database& db) {
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable()) continue;
    const TableDef t = db.tableDef(o.tablePage());
    db.scan(t, [](const Row&) { return true; });
  }
  db.relationships();
}

// The description of the Failure that opening and walking the bytes gives, or "" when the
// bytes read without one. Any other exception fails the test.
std::string failureOf(std::vector<std::uint8_t> bytes) {
  try {
    Database db = Database::openBuffer(std::move(bytes), "prueba.mdb");
    walk(db);
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kJetFailure);
    EXPECT_FALSE(f.description().empty());
    return f.description();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "excepción que no es un Failure: " << e.what();
    return "?";
  }
  return {};
}

std::string openFailure(const std::string& path) {
  try {
    Database::open(path);
  } catch (const Failure& f) {
    return f.description();
  }
  return {};
}

std::uint32_t tablePage(const std::string& file, const std::string& table) {
  Database db = Database::open(file);
  return db.findObject(table)->tablePage();
}

TEST(JetDamage, WhatIsNotADatabaseFile) {
  const std::string dir = ::testing::TempDir() + "/jet_damage_dir";
  std::filesystem::create_directories(dir);
  const std::string text = ::testing::TempDir() + "/jet_damage.txt";
  std::ofstream(text) << "Esto no es una base de datos de Access, solo un texto.\n";
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {"", "No se ha indicado el archivo"},
      {dir, "es una carpeta"},
      {dir + "/no_existe.mdb", "no existe"},
      {"/dev/null", "no es un archivo normal, sino un dispositivo"},
      {text, "no es una base de datos de Access"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_NE(openFailure(c.path).find(c.says), std::string::npos) << openFailure(c.path);
  }
}

TEST(JetDamage, BuffersThatAreNotJet) {
  // The signature names the engine, and each engine its own releases.
  const auto header = [](const char* engine, std::uint8_t release) {
    std::vector<std::uint8_t> out(4096 * 4, 0);
    const std::string magic = std::string("\x00\x01\x00\x00", 4) + engine;
    std::copy(magic.begin(), magic.end(), out.begin());
    out[0x14] = release;
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"vacío", {}, "demasiado corto"},
      {"ceros", std::vector<std::uint8_t>(4096 * 8, 0), "falta la firma"},
      {"Jet de Access 2007", header("Standard Jet DB", 2), "versión 2 del formato no admitida"},
      {"ACE de Access 2000", header("Standard ACE DB", 1), "versión 1 del formato no admitida"},
      {"ACE posterior a 2019", header("Standard ACE DB", 7), "versión 7 del formato no admitida"},
      {"otro motor", header("Standard XYZ DB", 1), "falta la firma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string d = failureOf(c.bytes);
    EXPECT_NE(d.find("'prueba.mdb' no es una base de datos de Access"), std::string::npos) << d;
    EXPECT_NE(d.find(c.says), std::string::npos) << d;
  }
}

TEST(JetDamage, TruncatedFiles) {
  SKIP_WITHOUT_FIXTURES();
  const auto whole = readFile(fixture("testV2000.mdb"));
  struct Case {
    std::size_t keep;
    const char* says;
  } cases[] = {
      {10, "demasiado corto"},
      {100, "cabecera incompleta"},
      {4096 * 2, "está truncado"},
      {4096 * 3 + 100, "fuera del archivo"},
      {whole.size() / 2, "fuera del archivo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    const std::string d = failureOf({whole.begin(), whole.begin() + static_cast<long>(c.keep)});
    EXPECT_NE(d.find(c.says), std::string::npos) << d;
  }
}

TEST(JetDamage, DamagedTableDefinitionsSayWhere) {
  SKIP_WITHOUT_FIXTURES();
  const std::string file = fixture("indexTestV2000.mdb");
  const std::uint32_t page = tablePage(file, "Table1");
  const std::size_t at = std::size_t{page} * 4096;
  const std::string where = "página " + std::to_string(page) + ": definición de tabla dañada";
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string says;
  } cases[] = {
      {"otro tipo de página", [&](auto& b) { b[at] = 0x01; }, where},
      {"cadena cíclica", [&](auto& b) { put32(b.data() + at + 4, page); },
       where + " (la cadena de páginas vuelve"},
      {"siguiente página fuera", [&](auto& b) { put32(b.data() + at + 4, 0x00FFFFF0); },
       "fuera del archivo"},
      {"demasiadas columnas",
       [&](auto& b) {
         b[at + 45] = 0xFF;
         b[at + 46] = 0xFF;
       },
       where},
      {"índice físico inexistente", [&](auto& b) { b[at + 51] = 0x7F; }, where},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = readFile(file);
    c.damage(bytes);
    const std::string d = failureOf(std::move(bytes));
    EXPECT_NE(d.find(c.says), std::string::npos) << d;
  }
}

// The data pages of each table, by the table's definition page, in file order.
std::map<std::uint32_t, std::vector<std::size_t>> dataPages(const std::vector<std::uint8_t>& b) {
  std::map<std::uint32_t, std::vector<std::size_t>> out;
  for (std::size_t p = 3; (p + 1) * 4096 <= b.size(); ++p) {
    const std::uint8_t* page = &b[p * 4096];
    if (page[0] == 0x01 && std::memcmp(page + 4, "LVAL", 4) != 0) out[le32(page + 4)].push_back(p);
  }
  return out;
}

// A page that a usage map lists but that is not a data page of its table is damage, said as
// such: skipping it would make rows, or whole tables of the catalog, vanish.
TEST(JetDamage, UsageMapPagesThatAreNotDataPagesOfTheTable) {
  SKIP_WITHOUT_FIXTURES();
  const std::string file = fixture("indexTestV2000.mdb");
  const auto original = readFile(file);
  const auto pages = dataPages(original);
  const auto firstOf = [&](std::uint32_t owner) {
    EXPECT_TRUE(pages.count(owner)) << "la tabla de la página " << owner << " no tiene datos";
    return pages.count(owner) ? pages.at(owner).front() : 0;
  };
  const std::size_t catalog = firstOf(2);  // MSysObjects
  const std::vector<std::size_t> others = {firstOf(tablePage(file, "Table1")),
                                           firstOf(tablePage(file, "Table2"))};
  const auto where = [](std::size_t page) {
    return "página " + std::to_string(page) + ": página de datos dañada";
  };
  struct Case {
    const char* name;
    std::vector<std::size_t> pages;  // the description names one of these
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"página del catálogo a ceros", {catalog},
       [&](auto& b) { std::fill_n(b.begin() + static_cast<long>(catalog * 4096), 4096, 0); }},
      {"páginas de dos tablas cambiadas", others,
       [&](auto& b) {
         std::swap_ranges(b.begin() + static_cast<long>(others[0] * 4096),
                          b.begin() + static_cast<long>(others[0] * 4096 + 4096),
                          b.begin() + static_cast<long>(others[1] * 4096));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = original;
    c.damage(bytes);
    const std::string d = failureOf(std::move(bytes));
    EXPECT_TRUE(std::any_of(c.pages.begin(), c.pages.end(),
                            [&](std::size_t p) { return d.find(where(p)) != std::string::npos; }))
        << d;
    EXPECT_NE(d.find("no es una página de datos de esa tabla"), std::string::npos) << d;
  }
}

TEST(JetDamage, DamagedLongValueChainIsACycleNotAHang) {
  SKIP_WITHOUT_FIXTURES();
  // Memos and OLE values stored across several pages: point every link back at itself.
  const std::string file = fixture("testV2000.mdb");
  auto bytes = readFile(file);
  const std::size_t pages = bytes.size() / 4096;
  bool damaged = false;
  for (std::size_t p = 3; p < pages; ++p) {
    const std::size_t at = p * 4096;
    if (bytes[at] != 0x01 || std::string(bytes.begin() + static_cast<long>(at) + 4,
                                         bytes.begin() + static_cast<long>(at) + 8) != "LVAL")
      continue;
    // A link of a chain fills its page and starts with the pointer to another long-value page.
    const std::uint16_t rows = le16(&bytes[at + 12]);
    for (std::uint16_t r = 0; r < rows; ++r) {
      const std::size_t start = le16(&bytes[at + 14 + 2u * r]) & 0x1FFF;
      const std::size_t end = r == 0 ? 4096 : le16(&bytes[at + 12 + 2u * r]) & 0x1FFF;
      if (start + 4 > 4096 || end < start + 4000) continue;
      const std::uint32_t next = le32(&bytes[at + start]);
      const std::size_t nextAt = std::size_t{next >> 8} * 4096;
      if (next == 0 || nextAt + 8 > bytes.size() ||
          std::string(bytes.begin() + static_cast<long>(nextAt) + 4,
                      bytes.begin() + static_cast<long>(nextAt) + 8) != "LVAL")
        continue;
      put32(bytes.data() + at + start, static_cast<std::uint32_t>(p << 8 | r));  // back to itself
      damaged = true;
    }
  }
  if (!damaged) GTEST_SKIP() << "no hay valores largos en varias páginas en " << file;
  const std::string d = failureOf(std::move(bytes));
  EXPECT_NE(d.find("vuelve a una fila ya leída"), std::string::npos) << d;
}

// Random damage anywhere in the pages a catalog load reads. Each case either still reads or
// fails with a description; none crashes, hangs or throws anything else.
struct Flips {
  const char* file;  // as anyFixture takes it
  unsigned seed;
  int flips;
};

void flipAtRandom(const std::vector<Flips>& cases) {
  int failures = 0, total = 0;
  for (const Flips& c : cases) {
    const auto original = readFile(test::anyFixture(c.file));
    const std::size_t pageSize = original[0x14] == 0 ? 2048 : 4096;
    std::mt19937 rng(c.seed);
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::string(c.file) + " semilla " + std::to_string(c.seed) + " vuelta " +
                   std::to_string(round));
      auto bytes = original;
      // Mostly the first pages, where the header, MSysObjects and most definitions live.
      const std::size_t span = std::min(bytes.size(), pageSize * 24);
      for (int i = 0; i < c.flips; ++i)
        bytes[rng() % span] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      if (!failureOf(std::move(bytes)).empty()) ++failures;
      ++total;
    }
  }
  std::printf("[ daños ] %d de %d copias dañadas dieron un fallo descrito; el resto se leyó\n",
              failures, total);
  EXPECT_GT(failures, 0);
}

TEST(JetDamage, RandomByteFlips) {
  SKIP_WITHOUT_FIXTURES();
  flipAtRandom({
      {"testV2000.mdb", 1, 1},
      {"testV2000.mdb", 2, 8},
      {"testV2000.mdb", 3, 64},
      {"testV1997.mdb", 4, 1},
      {"testV1997.mdb", 5, 8},
      {"testV1997.mdb", 6, 64},
      {"indexTestV2000.mdb", 7, 4},
      {"overflowTestV2000.mdb", 8, 4},
      {"queryTestV2000.mdb", 9, 16},
  });
}

// Access 2007 and 2010: calculated and complex columns, text beyond U+FFFF.
TEST(JetDamage, RandomByteFlipsInAccdbFiles) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  flipAtRandom({
      {"calcFieldTestV2010.accdb", 10, 4},
      {"calcFieldTestV2010.accdb", 11, 32},
      {"complexDataTestV2007.accdb", 12, 8},
      {"testEmoticonsV2010.accdb", 13, 8},
  });
}

}  // namespace
}  // namespace brenik::jet
