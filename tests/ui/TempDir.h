#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brenik::test {

// A folder of its own for a test, removed with everything in it afterwards. The window
// tests the Access names as real files, so in-memory databases are served under the paths
// of (empty) files made here.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenik-ui-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` inside the folder, with the file made (empty) when `make` is true.
  std::string file(const std::string& name, bool make = true) const {
    const auto p = path_ / name;
    if (make) std::ofstream(p).put('\0');
    return p.string();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace brenik::test
