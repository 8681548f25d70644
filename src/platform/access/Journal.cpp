#include "platform/access/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/access/Bytes.h"
#include "platform/access/Errors.h"

namespace brenik::jet {

namespace {

// Layout: magic, the file's size before the change, the number of entries, each entry
// (offset 8, length 4, the old bytes), then a checksum of everything before it. A journal
// whose checksum does not match was cut short while it was written.
constexpr char kMagic[16] = {'B', 'R', 'E', 'N', 'I', 'K', '-', 'D',
                             'I', 'A', 'R', 'I', 'O', '-', '1', '\n'};
constexpr std::size_t kHeader = sizeof kMagic + 8 + 4;
constexpr std::size_t kEntryHeader = 8 + 4;
constexpr std::size_t kMaxEntry = 1u << 20;

std::function<int(const char*)>& hook() {
  static std::function<int(const char*)> h;
  return h;
}

// False (with errno set) when the test seam makes this step fail.
bool step(const char* name) {
  if (!hook()) return true;
  if (const int e = hook()(name)) {
    errno = e;
    return false;
  }
  return true;
}

std::string why(int e) { return systemError(e); }

[[noreturn]] void diskFailure(const std::string& what, int e) {
  fail(what + ": " + why(e) + ". El archivo no se ha modificado.");
}

// FNV-1a, 64 bits: enough to tell a complete journal from one cut short.
class Checksum {
 public:
  void add(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool pwriteAll(int fd, const std::uint8_t* p, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += static_cast<std::uint64_t>(w);
  }
  return true;
}

bool preadAll(int fd, std::uint8_t* p, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
  return true;
}

// A new directory entry (the journal) or its removal is durable only once the directory is.
void syncDirectoryOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

struct JournalEntry {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
};

struct JournalContents {
  std::uint64_t size = 0;
  std::vector<JournalEntry> entries;
};

// Reads a journal whole; false when it is cut short or not ours.
bool readJournal(int fd, JournalContents& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto total = static_cast<std::uint64_t>(st.st_size);
  if (total < kHeader + 8) return false;
  std::vector<std::uint8_t> all(static_cast<std::size_t>(total));
  if (!preadAll(fd, all.data(), all.size(), 0)) return false;
  if (std::memcmp(all.data(), kMagic, sizeof kMagic) != 0) return false;
  Checksum sum;
  sum.add(all.data(), all.size() - 8);
  if (le64(all.data() + all.size() - 8) != sum.value()) return false;
  out.size = le64(all.data() + sizeof kMagic);
  const std::uint32_t count = le32(all.data() + sizeof kMagic + 8);
  std::size_t pos = kHeader;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (all.size() - 8 - pos < kEntryHeader) return false;
    const std::uint64_t offset = le64(all.data() + pos);
    const std::uint32_t length = le32(all.data() + pos + 8);
    pos += kEntryHeader;
    if (length > kMaxEntry || all.size() - 8 - pos < length) return false;
    out.entries.push_back({offset, {all.data() + pos, all.data() + pos + length}});
    pos += length;
  }
  return pos == all.size() - 8;
}

// Puts the journal's pages back into the file and cuts it to its old size.
bool restore(int fd, const JournalContents& j) {
  for (const JournalEntry& e : j.entries)
    if (!step("restaurar") || !pwriteAll(fd, e.bytes.data(), e.bytes.size(), e.offset))
      return false;
  if (!step("restaurar-tamano") || ::ftruncate(fd, static_cast<off_t>(j.size)) != 0) return false;
  return step("restaurar-fsync") && ::fsync(fd) == 0;
}

void removeJournal(const std::string& path) {
  if (step("diario-borrar")) ::unlink(journalPath(path).c_str());
  if (step("diario-borrar-fsync")) syncDirectoryOf(path);
}

// Writes the journal of the pages about to be overwritten and makes it durable.
void writeJournal(int db, const std::string& path, std::uint64_t size,
                  const std::vector<PageWrite>& pages) {
  const std::string jpath = journalPath(path);
  const int fd = step("diario-crear")
                     ? ::open(jpath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                     : -1;
  if (fd < 0) {
    const int e = errno;
    if (e == EEXIST)
      fail("Ya hay un cambio a medio hacer en '" + path + "' (queda '" + jpath +
           "'); vuelva a abrir la base de datos para deshacerlo.");
    if (e == EACCES || e == EROFS)
      fail("No se puede escribir en la carpeta de '" + path + "': " + why(e));
    diskFailure("No se puede crear el diario '" + jpath + "'", e);
  }
  FileCloser closer(fd);
  Checksum sum;
  std::vector<std::uint8_t> buf;
  bool ok = true;
  const auto flush = [&] {
    if (ok && !(step("diario-escribir") && writeAll(fd, buf.data(), buf.size()))) ok = false;
    sum.add(buf.data(), buf.size());
    buf.clear();
  };
  buf.resize(kHeader);
  std::memcpy(buf.data(), kMagic, sizeof kMagic);
  put64(buf.data() + sizeof kMagic, size);
  std::uint32_t count = 0;
  for (const PageWrite& p : pages)
    if (p.offset < size) ++count;
  put32(buf.data() + sizeof kMagic + 8, count);
  for (const PageWrite& p : pages) {
    if (p.offset >= size) continue;  // new at the end of the file: nothing to keep
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(p.size, size - p.offset));
    const std::size_t at = buf.size();
    buf.resize(at + kEntryHeader + length);
    put64(buf.data() + at, p.offset);
    put32(buf.data() + at + 8, static_cast<std::uint32_t>(length));
    if (!preadAll(db, buf.data() + at + kEntryHeader, length, p.offset)) {
      const int e = errno;
      ::unlink(jpath.c_str());
      fail("No se puede leer '" + path + "': " + why(e));
    }
    if (buf.size() >= kMaxEntry) flush();
  }
  flush();
  std::uint8_t tail[8];
  put64(tail, sum.value());
  if (ok && !(step("diario-escribir") && writeAll(fd, tail, sizeof tail))) ok = false;
  if (ok && !(step("diario-fsync") && ::fsync(fd) == 0)) ok = false;
  if (!ok) {
    const int e = errno;
    ::unlink(jpath.c_str());
    diskFailure("No se puede escribir el diario '" + jpath + "'", e);
  }
  if (step("diario-fsync-carpeta")) syncDirectoryOf(path);
}

}  // namespace

std::string journalPath(const std::string& databasePath) { return databasePath + "-diario"; }

void setDiskStepHook(std::function<int(const char*)> h) { hook() = std::move(h); }

void writeJournaled(int fd, const std::string& path, std::uint64_t size,
                    const std::vector<PageWrite>& pages, std::uint64_t newSize) {
  writeJournal(fd, path, size, pages);
  // Room for the new pages first, so that a full disk stops the change before it starts.
  if (newSize > size) {
    const int e = step("crecer") ? ::posix_fallocate(fd, static_cast<off_t>(size),
                                                     static_cast<off_t>(newSize - size))
                                 : errno;
    if (e != 0) {
      ::ftruncate(fd, static_cast<off_t>(size));
      removeJournal(path);
      diskFailure("No se puede ampliar '" + path + "'", e);
    }
  }
  bool ok = true;
  for (const PageWrite& p : pages) {
    if (!step("escribir") || !pwriteAll(fd, p.data, p.size, p.offset)) {
      ok = false;
      break;
    }
  }
  if (ok && !(step("fsync") && ::fsync(fd) == 0)) ok = false;
  // The change is complete once the journal is gone; a journal that stays would undo it at the
  // next opening, so that is undone now and said.
  if (ok && !(step("diario-borrar") && ::unlink(journalPath(path).c_str()) == 0)) ok = false;
  if (!ok) {
    const int e = errno;
    // Put the old pages back at once; the journal stays when even that fails, so that the
    // next opening finishes the job.
    const int j = ::open(journalPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    JournalContents old;
    if (j >= 0) {
      FileCloser closer(j);
      if (readJournal(j, old) && restore(fd, old)) removeJournal(path);
    }
    diskFailure("No se puede escribir en '" + path + "'", e);
  }
  if (step("diario-borrar-fsync")) syncDirectoryOf(path);
}

bool recoverJournal(const std::string& path) {
  const std::string jpath = journalPath(path);
  const int j = ::open(jpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (j < 0) {
    if (errno == ENOENT) return false;
    fail("No se puede leer el diario '" + jpath + "': " + why(errno));
  }
  FileCloser closeJournal(j);
  JournalContents old;
  if (!readJournal(j, old)) {
    // Cut short while it was written: the database was not touched yet.
    if (::unlink(jpath.c_str()) != 0)
      fail("Queda un diario incompleto '" + jpath + "' que no se puede borrar: " + why(errno));
    syncDirectoryOf(path);
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    fail("'" + path + "' tiene un cambio a medio hacer (diario '" + jpath +
         "') y no se puede abrir para deshacerlo: " + why(errno));
  FileCloser closeDb(fd);
  if (!restore(fd, old))
    fail("'" + path + "' tiene un cambio a medio hacer (diario '" + jpath +
         "') y no se ha podido deshacer: " + why(errno));
  removeJournal(path);
  return true;
}

}  // namespace brenik::jet
