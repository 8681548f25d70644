// Long random runs of changes (tables, fields, indexes, relations, rows) on copies of files Access made: every change either leaves
// a sound file or is refused with the file as it was, and at the end every reader agrees.
// BRENIK_CAMBIOS_AZAR=N runs N changes per file instead of the default; BRENIK_SEMILLA=S starts
// from other random numbers; BRENIK_GUARDAR=CARPETA keeps each changed file there for a look;
// BRENIK_FICHEROS=A,B,... works on those files instead ("generated/NAME" for generated ones);
// BRENIK_TRAZA=1 prints each change made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "RandomChanges.h"
#include "ReadersAgree.h"
#include "platform/access/check/Checker.h"
#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::bytesOf;
using test::changeAtRandom;
using test::Copy;
using test::fromEnvironment;

TEST(JetRandomChanges, EachChangeLeavesASoundFileOrNothingAtAll) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<std::string> files = test::filesFromEnvironment(
      {"compIndexTestV2000.mdb", "delColTestV2000.mdb", "fixedTextTestV2000.mdb",
       "indexTestV2000.mdb", "northwind.mdb", "overflowTestV2000.mdb",
       "testIndexPropertiesV2000.mdb", "testRefGlobalV2000.mdb", "testUnicodeCompV2003.mdb",
       "testV2003.mdb", "generated/cotejo_general.mdb", "generated/guid_binario.mdb",
       "testV2007.accdb", "indexTestV2007.accdb", "complexDataTestV2007.accdb",
       "unsupportedFieldsTestV2007.accdb", "testV2010.accdb", "calcFieldTestV2010.accdb"});
  const int changes = fromEnvironment("BRENIK_CAMBIOS_AZAR", 30);
  const unsigned seeds = static_cast<unsigned>(fromEnvironment("BRENIK_SEMILLA", 1000));
  for (std::size_t f = 0; f < files.size(); ++f) {
    const unsigned seed = seeds + static_cast<unsigned>(f);
    SCOPED_TRACE(files[f] + ", semilla " + std::to_string(seed));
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
          what = changeAtRandom(db, rng, step).what;
          if (std::getenv("BRENIK_TRAZA")) std::printf("%d %s\n", step, what.c_str());
          ++made;
        } catch (const Failure& e) {
          ++refused;
          EXPECT_TRUE(test::isRefusal(e))
              << "paso " << step << ": " << e.number() << " " << e.description();
          EXPECT_EQ(bytesOf(c.path), bytes) << "paso " << step << ": " << e.description();
          continue;
        }
        const CheckReport report = checkDatabase(db);
        EXPECT_EQ(report.problems, 0u)
            << "paso " << step << " (" << what
            << "): " << (report.findings.empty() ? "" : report.findings[0]);
      }
    }
    EXPECT_GT(made, 0);
    if (const char* keep = std::getenv("BRENIK_GUARDAR"))
      std::filesystem::copy_file(
          c.path, std::filesystem::path(keep) / std::filesystem::path(files[f]).filename(),
          std::filesystem::copy_options::overwrite_existing);
    test::expectReadersAgree(c.path);
    std::printf("%s: %d cambios hechos, %d rechazados\n", files[f].c_str(), made, refused);
  }
}

// What the checker finds in the file, or why it cannot be read at all, by kind: each finding
// with its numbers left out, since a change renumbers what it does not damage (the file's page
// count, the table's column count), and how many times it is found.
std::map<std::string, int> findingsOf(const std::string& path) {
  const auto kind = [](const std::string& finding) {
    return std::regex_replace(finding, std::regex("[0-9]+"), "#");
  };
  std::map<std::string, int> out;
  try {
    Database db = Database::open(path);
    for (const std::string& f : checkDatabase(db).findings) ++out[kind(f)];
  } catch (const Failure& f) {
    ++out[kind(f.description())];
  }
  return out;
}

// A few random bits flipped in a copy. A change to a damaged copy is made only where no damage
// lies in its way, and adds none: the checker finds nothing after it, of any kind, more often
// than before; a refused one leaves the file as it was. A copy still sound takes the changes and
// stays sound.
TEST(JetRandomChanges, AChangeToADamagedFileIsMadeOnlyAwayFromTheDamage) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<std::string> files = test::filesFromEnvironment(
      {"compIndexTestV2000.mdb", "delColTestV2000.mdb", "indexTestV2000.mdb",
       "overflowTestV2000.mdb", "testV2003.mdb"});
  const int rounds = fromEnvironment("BRENIK_CAMBIOS_AZAR", 40);
  const unsigned seeds = static_cast<unsigned>(fromEnvironment("BRENIK_SEMILLA", 1000));
  int damaged = 0, damagedAndChanged = 0, sound = 0;
  for (const std::string& file : files) {
    for (int round = 0; round < rounds; ++round) {
      const unsigned seed = seeds + static_cast<unsigned>(round);
      SCOPED_TRACE(file + ", semilla " + std::to_string(seed));
      std::mt19937 rng(seed);
      Copy c(file);
      // A few bits anywhere past the header in the first 40 pages: definitions, usage maps,
      // catalog rows, index and data pages.
      auto bytes = bytesOf(c.path);
      const std::size_t page = 4096, end = std::min<std::size_t>(bytes.size(), 40 * page);
      for (unsigned flips = 1 + rng() % 8; flips > 0; --flips)
        bytes[page + rng() % (end - page)] ^= static_cast<char>(1u << (rng() % 8));
      std::ofstream(c.path, std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      const std::map<std::string, int> before = findingsOf(c.path);
      int made = 0;
      try {
        Database db = Database::open(c.path);
        const CheckReport report = checkDatabase(db);
        for (int step = 0; step < 4; ++step) {
          const auto unchanged = bytesOf(c.path);
          try {
            const test::RandomChange change = changeAtRandom(db, rng, step);
            ++made;
            EXPECT_FALSE(damageInTheWay(report, change.table)) << change.what;
          } catch (const Failure& e) {
            EXPECT_TRUE(test::isRefusal(e) || test::isDamageRead(e))
                << "paso " << step << ": " << e.number() << " " << e.description();
            EXPECT_TRUE(bytesOf(c.path) == unchanged) << "paso " << step << ": " << e.description();
          }
        }
      } catch (const Failure& e) {
        EXPECT_TRUE(test::isDamageRead(e))
            << "no se abre: " << e.number() << " " << e.description();
        continue;
      }
      if (before.empty()) {
        ++sound;
        EXPECT_TRUE(findingsOf(c.path).empty());
        continue;
      }
      ++damaged;
      damagedAndChanged += made > 0;
      for (const auto& [f, times] : findingsOf(c.path)) {
        const auto was = before.find(f);
        EXPECT_LE(times, was == before.end() ? 0 : was->second)
            << "daño nuevo: " << f << "\nantes: " << before.begin()->first;
      }
    }
  }
  std::printf("%d copias dañadas, %d cambiadas donde el daño no llegaba; %d sanas\n", damaged,
              damagedAndChanged, sound);
  EXPECT_GT(damaged, 0);
  EXPECT_GT(damagedAndChanged, 0);
  EXPECT_GT(sound, 0);
}

}  // namespace
}  // namespace brenik::jet
