#include "platform/access/Pager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/access/Errors.h"

namespace brenik::jet {

namespace {

class FileSource : public Source {
 public:
  FileSource(int fd, std::uint64_t size, std::string path)
      : fd_(fd), size_(size), path_(std::move(path)) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        fail("No se puede leer el archivo '" + path_ + "' en la posición " +
             std::to_string(offset + done) +
             (n < 0 ? ": " + std::string(std::strerror(errno)) : ": el archivo se ha acortado"));
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::string path_;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) override {
    if (length > 0) std::memcpy(out, bytes_.data() + offset, length);
  }
  const std::uint8_t* direct() const override { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<Source> fileSource(const std::string& path) {
  if (path.empty()) fail("No se ha indicado el archivo de la base de datos");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) fail("No se encuentra el archivo '" + path + "'");
    if (e == EACCES) fail("Sin permiso para leer el archivo '" + path + "'");
    fail("No se puede abrir el archivo '" + path + "': " + std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    ::close(fd);
    fail(dir ? "'" + path + "' es una carpeta, no un archivo de base de datos"
             : "'" + path + "' no es un archivo normal");
  }
  return std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(st.st_size), path);
}

std::unique_ptr<Source> memorySource(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

Pager::Pager(std::unique_ptr<Source> source, const Format& format)
    : source_(std::move(source)), format_(&format) {
  const std::uint64_t pages = source_->size() / format.pageSize;
  pageCount_ = pages > 0xFFFFFFu ? 0xFFFFFFu : static_cast<std::uint32_t>(pages);
}

Page Pager::page(std::uint32_t number, const char* what) {
  if (number >= pageCount_)
    damaged(
        number, what,
        "la página está fuera del archivo, que tiene " + std::to_string(pageCount_) + " páginas");
  const std::size_t size = format_->pageSize;
  if (const std::uint8_t* all = source_->direct()) {
    ++pagesRead_;
    return Page{nullptr, Bytes(all + std::uint64_t{number} * size, size, number, what)};
  }
  Slot& slot = cache_[number % cache_.size()];
  if (!slot.data || slot.number != number) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(size);
    source_->read(std::uint64_t{number} * size, data->data(), size);
    ++pagesRead_;
    slot = Slot{number, std::move(data)};
  }
  return Page{slot.data, Bytes(slot.data->data(), size, number, what)};
}

}  // namespace brenik::jet
