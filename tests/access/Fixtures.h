#pragma once

#include <filesystem>
#include <string>

#include "MdbTools.h"

// Skips the test when the folder of real Access files is absent.
#define SKIP_WITHOUT_FIXTURES()                                                              \
  do {                                                                                       \
    if (::brenik::jet::test::accessFixtures().empty())                                       \
      GTEST_SKIP() << "no está la carpeta de archivos de Access " BRENIK_FIXTURES "/access"; \
  } while (0)

// Skips the test when the folder of Access 2007 and later files is absent.
#define SKIP_WITHOUT_ACCDB_FIXTURES()                                                          \
  do {                                                                                         \
    if (::brenik::jet::test::accdbFixtures().empty())                                          \
      GTEST_SKIP() << "no está la carpeta de archivos .accdb " BRENIK_FIXTURES "/accdb";       \
  } while (0)

namespace brenik::jet::test {

inline std::string fixture(const std::string& name) { return accessFixtures() + "/" + name; }
inline std::string accdbFixture(const std::string& name) { return accdbFixtures() + "/" + name; }
// A file of the Access folder, of the .accdb folder (by its extension), or "generated/NAME".
inline std::string anyFixture(const std::string& name) {
  if (name.rfind("generated/", 0) == 0) return std::string(BRENIK_FIXTURES) + "/" + name;
  return std::filesystem::path(name).extension() == ".accdb" ? accdbFixture(name) : fixture(name);
}

}  // namespace brenik::jet::test
