#pragma once

// What the writer's tests expect of a change it must refuse, and a way to show findings.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet::test {

// The change fails with a description that holds `says`, and the file at `path` (a copy alone
// in its folder) is byte for byte as it was, with neither backup nor journal left beside it.
inline void expectRefusedUntouched(const std::string& path,
                                   const std::function<void(Database&)>& change,
                                   const std::string& says) {
  const auto before = bytesOf(path);
  {
    Database db = Database::open(path);
    try {
      change(db);
      ADD_FAILURE() << "no se rechazó";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(says), std::string::npos) << f.description();
    }
  }
  EXPECT_EQ(bytesOf(path), before);
  int files = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    ++files;
  EXPECT_EQ(files, 1) << "ni copia de seguridad ni diario";
}

// Lines one under the other, for a failure message that shows them all.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace brenik::jet::test
