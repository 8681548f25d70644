#include "platform/access/FileGuard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/access/Errors.h"

namespace brenik::jet {

namespace fs = std::filesystem;

namespace {

// Each entry of a lock file: the computer's name, then the user's, 32 bytes each.
constexpr std::size_t kLockEntry = 64;
constexpr std::size_t kLockName = 32;

std::string field(const std::vector<char>& bytes, std::size_t at) {
  std::string out;
  for (std::size_t i = at; i < at + kLockName && i < bytes.size() && bytes[i] != '\0'; ++i)
    out += bytes[i];
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string lockFileOf(const fs::path& db) {
  fs::path lock = db;
  const std::string ext = db.extension().string();
  lock.replace_extension(ext == ".accdb" || ext == ".ACCDB" ? ".laccdb" : ".ldb");
  return lock.string();
}

}  // namespace

void requireNotInUse(const std::string& path) {
  const std::string lock = lockFileOf(fs::path(path));
  std::ifstream in(lock, std::ios::binary);
  if (!in) return;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  for (std::size_t at = 0; at < bytes.size(); at += kLockEntry) {
    const std::string machine = field(bytes, at);
    if (machine.empty()) continue;
    const std::string user = field(bytes, at + kLockName);
    fail("La base de datos '" + path + "' está abierta en Access (equipo '" + machine +
         "', usuario '" + user + "', según '" + lock +
         "'). Ciérrela antes de modificarla; si nadie la tiene abierta, borre '" + lock + "'.");
  }
}

std::string backUp(const std::string& path) {
  const fs::path db(path);
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string ext = db.extension().string();
  fs::path copy;
  for (int n = 1;; ++n) {
    std::string name = db.stem().string() + "." + stamp + (n > 1 ? "-" + std::to_string(n) : "") +
                       ".bak" + ext;
    copy = db.parent_path() / name;
    std::error_code ec;
    if (!fs::exists(copy, ec)) break;
  }
  std::error_code ec;
  fs::copy_file(db, copy, fs::copy_options::none, ec);
  int fd = -1;
  if (!ec) {
    fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) ec.assign(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(copy, ignored);
    const bool full = ec.value() == ENOSPC || ec.value() == EDQUOT;
    fail("No se ha podido hacer la copia de seguridad '" + copy.string() + "' antes de modificar '" +
         path + "': " + (full ? "no queda espacio en el disco" : ec.message()) +
         ". El archivo no se ha modificado.");
  }
  return copy.string();
}

}  // namespace brenik::jet
