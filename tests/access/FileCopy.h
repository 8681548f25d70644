#pragma once

// Copies of the fixture files for tests that change them; the originals are never written.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ui/TempDir.h"

namespace brenik::jet::test {

inline std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A writable copy of a fixture (named as anyFixture takes it) in a folder of its own.
struct Copy {
  brenik::test::TempDir dir;
  std::string path;
  explicit Copy(const std::string& name)
      : path((dir.path() / std::filesystem::path(name).filename()).string()) {
    std::filesystem::copy_file(anyFixture(name), path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
};

}  // namespace brenik::jet::test
