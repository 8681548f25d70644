// Long random runs of field changes on copies of files Access made: every change either leaves
// a sound file or is refused with the file as it was, and at the end every reader agrees.
// BRENIK_CAMBIOS_AZAR=N runs N changes per file instead of the default; BRENIK_SEMILLA=S starts
// from other random numbers; BRENIK_GUARDAR=CARPETA keeps each changed file there for a look;
// BRENIK_FICHEROS=A,B,... works on those files instead ("generated/NAME" for generated ones).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/access/Checker.h"
#include "platform/access/Database.h"
#include "platform/access/SchemaChanges.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::bytesOf;
using test::Copy;

int fromEnvironment(const char* name, int otherwise) {
  const char* n = std::getenv(name);
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

// The types a change may ask for, with the sizes that matter for each.
ColumnSpec anySpec(std::mt19937& rng) {
  static const ColumnSpec kSpecs[] = {
      {ColumnType::Text, 1},       {ColumnType::Text, 10},     {ColumnType::Text, 255},
      {ColumnType::Text, 4, true}, {ColumnType::Memo},         {ColumnType::Boolean},
      {ColumnType::Byte},          {ColumnType::Integer},      {ColumnType::Long},
      {ColumnType::Money},         {ColumnType::Single},       {ColumnType::Double},
      {ColumnType::DateTime},      {ColumnType::Guid},         {ColumnType::Binary, 16},
      {ColumnType::Ole},
  };
  return kSpecs[std::uniform_int_distribution<std::size_t>(0, std::size(kSpecs) - 1)(rng)];
}

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

std::vector<std::string> userTables(Database& db) {
  std::vector<std::string> out;
  for (const CatalogObject& o : db.objects())
    if (o.isTable() && !o.isSystem()) out.push_back(o.name);
  return out;
}

// One random change to one column of one of the file's tables; says what it was.
std::string changeAtRandom(Database& db, std::mt19937& rng, int step) {
  const std::string table = pick(rng, userTables(db));
  std::vector<std::string> columns;
  for (const Column& c : db.tableDef(table).columns) columns.push_back(c.name);
  const std::string column = pick(rng, columns);
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:
    case 1: {
      const std::string name = "Azar" + std::to_string(step);
      const ColumnSpec spec = anySpec(rng);
      ColumnProperties props;
      if (spec.type == ColumnType::Text && rng() % 2) props = {true, std::string("\"dé\"")};
      if (spec.type == ColumnType::Long && rng() % 2) props = {true, std::string("7")};
      addColumn(db, table, name, spec, props);
      return "añadir " + table + "." + name;
    }
    case 2:
      dropColumn(db, table, column);
      return "quitar " + table + "." + column;
    case 3:
    case 4:
      alterColumn(db, table, column, anySpec(rng), rng() % 4 == 0);
      return "cambiar " + table + "." + column;
    default: {
      static const char* kProps[] = {"DefaultValue", "AllowZeroLength", "Required"};
      const std::string prop = kProps[rng() % 3];
      const Value value = prop == "DefaultValue" ? Value(std::string("0")) : Value(rng() % 2 == 0);
      setColumnProperty(db, table, column, prop, value);
      return prop + " de " + table + "." + column;
    }
  }
}

TEST(JetRandomChanges, EachChangeLeavesASoundFileOrNothingAtAll) {
  SKIP_WITHOUT_FIXTURES();
  std::vector<std::string> files{"compIndexTestV2000.mdb",   "delColTestV2000.mdb",
                                 "fixedTextTestV2000.mdb",   "indexTestV2000.mdb",
                                 "overflowTestV2000.mdb",    "testIndexPropertiesV2000.mdb",
                                 "testUnicodeCompV2003.mdb", "testV2003.mdb",
                                 "generated/cotejo_general.mdb"};
  if (const char* chosen = std::getenv("BRENIK_FICHEROS")) {
    files.clear();
    std::istringstream names(chosen);
    for (std::string name; std::getline(names, name, ',');) files.push_back(name);
  }
  const int changes = fromEnvironment("BRENIK_CAMBIOS_AZAR", 30);
  const unsigned seeds = static_cast<unsigned>(fromEnvironment("BRENIK_SEMILLA", 1000));
  for (std::size_t f = 0; f < files.size(); ++f) {
    const unsigned seed = seeds + static_cast<unsigned>(f);
    SCOPED_TRACE(files[f] + ", semilla " + std::to_string(seed));
    if (!std::filesystem::exists(std::string(BRENIK_FIXTURES) + "/" + files[f]) &&
        !std::filesystem::exists(test::fixture(files[f]))) {
      std::printf("%s: no está, se omite\n", files[f].c_str());
      continue;
    }
    std::mt19937 rng(seed);
    Copy c(files[f]);
    int made = 0, refused = 0;
    {
      Database db = Database::open(c.path);
      const auto failures = [] {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      };
      const int before = failures();  // a file stops at its first failure, the others go on
      for (int step = 0; step < changes && failures() == before; ++step) {
        const auto bytes = bytesOf(c.path);
        std::string what;
        try {
          what = changeAtRandom(db, rng, step);
          ++made;
        } catch (const Failure& e) {
          ++refused;
          EXPECT_EQ(bytesOf(c.path), bytes) << "paso " << step << ": " << e.description();
          continue;
        }
        const CheckReport report = checkDatabase(db);
        EXPECT_EQ(report.problems, 0u) << "paso " << step << " (" << what << "): "
                                       << (report.findings.empty() ? "" : report.findings[0]);
      }
    }
    EXPECT_GT(made, 0);
    if (const char* keep = std::getenv("BRENIK_GUARDAR"))
      std::filesystem::copy_file(c.path, std::filesystem::path(keep) / std::filesystem::path(files[f]).filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    test::expectReadersAgree(c.path);
    std::printf("%s: %d cambios hechos, %d rechazados\n", files[f].c_str(), made, refused);
  }
}

}  // namespace
}  // namespace brenik::jet
