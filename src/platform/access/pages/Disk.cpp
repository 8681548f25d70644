#include "platform/access/pages/Disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

namespace brenik::jet {

namespace {

Disk& realDisk() {
  static Disk real;
  return real;
}

Disk*& current() {
  static Disk* d = nullptr;
  return d;
}

std::function<int(const char*)>& hook() {
  static std::function<int(const char*)> h;
  return h;
}

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

int Disk::open(const std::string& path, int flags, int mode, int& fd) {
  fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  return fd < 0 ? errnoOr(EIO) : 0;
}

int Disk::close(int fd) { return ::close(fd) == 0 ? 0 : errnoOr(EIO); }

int Disk::read(int fd, std::uint8_t* out, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoOr(EIO);
    if (n == 0) return EIO;
    out += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int Disk::write(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, data, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errnoOr(EIO);
    data += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int Disk::write(int fd, std::span<const Piece> pieces, std::uint64_t offset) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const Piece& p : pieces)
    if (p.length != 0) left.push_back({const_cast<std::uint8_t*>(p.data), p.length});
  for (std::size_t first = 0; first < left.size();) {
    const auto count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t n = ::pwritev(fd, left.data() + first, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errnoOr(EIO);
    offset += static_cast<std::uint64_t>(n);
    // A short write goes on from the first byte it did not reach.
    for (; first < left.size() && static_cast<std::size_t>(n) >= left[first].iov_len; ++first)
      n -= static_cast<ssize_t>(left[first].iov_len);
    if (n > 0) {
      left[first].iov_base = static_cast<std::uint8_t*>(left[first].iov_base) + n;
      left[first].iov_len -= static_cast<std::size_t>(n);
    }
  }
  return 0;
}

int Disk::sync(int fd) { return ::fsync(fd) == 0 ? 0 : errnoOr(EIO); }

int Disk::allocate(int fd, std::uint64_t offset, std::uint64_t length) {
  return ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
}

int Disk::truncate(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errnoOr(EIO);
}

int Disk::size(int fd, std::uint64_t& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errnoOr(EIO);
  out = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int Disk::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errnoOr(EIO);
}

int Disk::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errnoOr(EIO);
}

int Disk::syncFolderOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errnoOr(EIO);
  const int e = ::fsync(fd) == 0 ? 0 : errnoOr(EIO);
  ::close(fd);
  return e;
}

Disk& disk() { return current() ? *current() : realDisk(); }
void setDisk(Disk* replacement) { current() = replacement; }

void setDiskStepHook(std::function<int(const char*)> h) { hook() = std::move(h); }

int diskStep(const char* name) { return hook() ? hook()(name) : 0; }

OpenFile& OpenFile::operator=(OpenFile&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void OpenFile::reset() {
  if (fd_ >= 0) disk().close(fd_);
  fd_ = -1;
}

}  // namespace brenik::jet
