#include "platform/access/pages/FileGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/access/format/Errors.h"
#include "platform/access/pages/Disk.h"
#include "util/Calendar.h"

namespace brenik::jet {

namespace fs = std::filesystem;

namespace {

// Each entry of a lock file: the computer's name, then the user's, 32 bytes each.
constexpr std::size_t kLockEntry = 64;
constexpr std::size_t kLockName = 32;
constexpr std::size_t kCopyChunk = 1u << 20;

std::string field(const std::vector<char>& bytes, std::size_t at) {
  std::string out;
  for (std::size_t i = at; i < at + kLockName && i < bytes.size() && bytes[i] != '\0'; ++i)
    out += bytes[i];
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "Ventas.ldb" for "Ventas.mdb", "Ventas.LDB" for "Ventas.MDB", ".laccdb" for ".accdb".
std::string lockNameOf(const fs::path& db) {
  const std::string ext = db.extension().string();
  std::string lock = sameIgnoringCase(ext, ".accdb") ? ".laccdb" : ".ldb";
  const bool upper = std::any_of(ext.begin(), ext.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  if (upper) std::transform(lock.begin(), lock.end(), lock.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return db.stem().string() + lock;
}

// The lock files beside the database: Windows folders shared with us hold them in any case.
std::vector<fs::path> lockFilesOf(const fs::path& db) {
  std::vector<fs::path> out;
  const fs::path dir = db.parent_path().empty() ? fs::path(".") : db.parent_path();
  const std::string stem = db.stem().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (sameIgnoringCase(name, stem + ".ldb") || sameIgnoringCase(name, stem + ".laccdb"))
      out.push_back(db.parent_path() / name);
  }
  return out;
}

std::vector<char> contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kPartial = "-parcial";

// Copies cut short by an interrupted run: "<name>.<stamp>[-n].bak<ext>-parcial".
std::vector<fs::path> partialBackupsOf(const fs::path& db) {
  std::vector<fs::path> out;
  std::string quoted;
  for (char c : db.stem().string() + "\x01" + db.extension().string()) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) quoted += '\\';
    quoted += c;
  }
  const auto at = quoted.find('\x01');
  const std::regex name("^" + quoted.substr(0, at) + R"(\.\d{8}-\d{6}(-\d+)?\.bak)" +
                        quoted.substr(at + 1) + kPartial + "$");
  const fs::path dir = db.parent_path().empty() ? fs::path(".") : db.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (std::regex_match(it->path().filename().string(), name))
      out.push_back(db.parent_path() / it->path().filename());
  return out;
}

// Copies `from` to `to` through the disk, flushed; 0 or the errno value of what failed.
int copyFlushed(const std::string& from, const std::string& to, int mode) {
  int in = -1, out = -1;
  if (const int e = disk().open(from, O_RDONLY, 0, in)) return e;
  OpenFile source(in);
  if (const int e = disk().open(to, O_WRONLY | O_CREAT | O_EXCL, mode, out)) return e;
  OpenFile target(out);
  std::uint64_t size = 0;
  if (const int e = disk().size(in, size)) return e;
  std::vector<std::uint8_t> buf;
  for (std::uint64_t at = 0; at < size; at += buf.size()) {
    buf.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - at)));
    if (const int e = disk().read(in, buf.data(), buf.size(), at)) return e;
    if (const int e = diskStep("copia-escribir")) return e;
    if (const int e = disk().write(out, buf.data(), buf.size(), at)) return e;
  }
  if (const int e = diskStep("copia-fsync")) return e;
  return disk().sync(out);
}

}  // namespace

void requireNotInUse(const std::string& path) {
  for (const fs::path& lock : lockFilesOf(fs::path(path))) {
    const std::vector<char> bytes = contentsOf(lock.string());
    for (std::size_t at = 0; at < bytes.size(); at += kLockEntry) {
      const std::string machine = field(bytes, at);
      if (machine.empty()) continue;
      const std::string user = field(bytes, at + kLockName);
      fail("La base de datos '" + path + "' está abierta en Access (equipo '" + machine +
           "', usuario '" + user + "', según '" + lock.string() +
           "'). Ciérrela antes de modificarla; si nadie la tiene abierta, borre '" +
           lock.string() + "'.");
    }
  }
}

AccessLockEntry::AccessLockEntry(const std::string& databasePath) {
  const fs::path db(databasePath);
  const std::vector<fs::path> existing = lockFilesOf(db);
  lockPath_ = existing.empty() ? (db.parent_path() / lockNameOf(db)).string()
                               : existing.front().string();
  const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    fail("No se puede escribir el archivo de bloqueo '" + lockPath_ + "': " +
         systemError(errno) + ". El archivo no se ha modificado.");
  created_ = existing.empty();
  const std::vector<char> bytes = contentsOf(lockPath_);
  while (slot_ * kLockEntry < bytes.size() && !field(bytes, slot_ * kLockEntry).empty()) ++slot_;
  char host[kLockName] = {};
  ::gethostname(host, sizeof host - 1);
  std::string entry(kLockEntry, '\0');
  entry.replace(0, std::min(std::strlen(host), kLockName - 1), host);
  entry.replace(kLockName, 5, "Admin");
  const ssize_t n =
      ::pwrite(fd, entry.data(), entry.size(), static_cast<off_t>(slot_ * kLockEntry));
  const int e = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(entry.size())) {
    if (created_) ::unlink(lockPath_.c_str());
    fail("No se puede escribir el archivo de bloqueo '" + lockPath_ + "': " +
         systemError(n < 0 ? e : ENOSPC) + ". El archivo no se ha modificado.");
  }
}

AccessLockEntry::~AccessLockEntry() {
  const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  const std::string empty(kLockEntry, '\0');
  ::pwrite(fd, empty.data(), empty.size(), static_cast<off_t>(slot_ * kLockEntry));
  ::close(fd);
  if (!created_) return;
  const std::vector<char> bytes = contentsOf(lockPath_);
  bool anyone = false;
  for (std::size_t at = 0; at < bytes.size(); at += kLockEntry) anyone |= !field(bytes, at).empty();
  if (!anyone) ::unlink(lockPath_.c_str());
}

std::string backUp(const std::string& path, std::vector<std::string>& removed) {
  const fs::path db(path);
  for (const fs::path& stale : partialBackupsOf(db))
    if (disk().remove(stale.string()) == 0) removed.push_back(stale.string());
  const std::string now = fileStamp();
  const std::string ext = db.extension().string();
  fs::path copy;
  for (int n = 1;; ++n) {
    const std::string name = db.stem().string() + "." + now +
                             (n > 1 ? "-" + std::to_string(n) : "") + ".bak" + ext;
    copy = db.parent_path() / name;
    std::error_code ec;
    if (!fs::exists(copy, ec) && !fs::exists(copy.string() + kPartial, ec)) break;
  }
  const std::string partial = copy.string() + kPartial;
  struct stat st {};
  const int mode = ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0644;
  int e = copyFlushed(path, partial, mode);
  if (e == 0) e = diskStep("copia-renombrar");
  if (e == 0) e = disk().rename(partial, copy.string());
  if (e == 0) e = diskStep("copia-fsync-carpeta");
  if (e == 0) e = disk().syncFolderOf(copy.string());
  if (e != 0) {
    disk().remove(partial);
    disk().remove(copy.string());
    fail("No se ha podido hacer la copia de seguridad '" + copy.string() +
         "' antes de modificar '" + path + "': " + systemError(e) +
         ". El archivo no se ha modificado.");
  }
  return copy.string();
}

}  // namespace brenik::jet
