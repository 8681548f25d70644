#include "platform/access/pages/Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/access/format/Errors.h"
#include "platform/access/pages/Disk.h"
#include "platform/access/pages/FileGuard.h"
#include "platform/access/pages/FileLock.h"
#include "util/Failure.h"
#include "util/RegularFile.h"

// A database file as a page source, and when it may be written: its locks, the lock file Access
// reads, the backup before the first change, the journal of every change.

namespace brenik::jet {

namespace {

class FileSource : public Source {
 public:
  FileSource(int fd, const struct stat& st, std::string path, std::shared_ptr<FileLock> lock,
             std::string refusal, NoticeSink notice)
      : fd_(fd),
        size_(static_cast<std::uint64_t>(st.st_size)),
        opened_(st),
        path_(std::move(path)),
        lock_(std::move(lock)),
        refusal_(std::move(refusal)),
        notice_(std::move(notice)) {}
  ~FileSource() override {
    lockEntry_.reset();
    if (wfd_ >= 0) disk().close(wfd_);
    lock_->endWriting(this);
    ::close(fd_);
  }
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
             (n < 0 ? ": " + systemError(errno) : ": el archivo se ha acortado"));
      done += static_cast<std::size_t>(n);
    }
  }

  void write(const std::vector<PageWrite>& pages, std::uint64_t newSize) override {
    beginChanges();
    // One backup per run, made before its first change; a run that changes nothing keeps none.
    if (!changed_ && backup_.empty()) backUpFirst();
    std::string warning;
    try {
      warning = writeJournaled(wfd_, path_, size_, pages, newSize, backup_);
    } catch (const WriteFailure& f) {
      if (f.untouched() && !changed_) dropBackup();
      throw;
    }
    if (newSize > size_) size_ = newSize;
    if (!changed_) say("Copia de seguridad de '" + path_ + "' antes de modificarlo: '" + backup_ + "'");
    changed_ = true;
    if (!warning.empty()) say(warning, true);
  }

  void setNotice(NoticeSink notice) override { notice_ = std::move(notice); }

  void endChanges() override {
    if (changed_ || wfd_ < 0) return;
    lockEntry_.reset();
    disk().close(wfd_);
    wfd_ = -1;
    lock_->endWriting(this);
  }

  // The first change: the same file as was read, not in use, not changed since; this opening
  // becomes its one writer until it closes the file.
  void beginChanges() override {
    if (wfd_ >= 0) return;
    if (!refusal_.empty()) fail(refusal_);
    // Marked read-only by its owner: refused even where the system would let us write.
    if ((opened_.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
      fail("El archivo '" + path_ + "' es de sólo lectura: no se puede modificar.");
    int fd = -1;
    if (const int e = disk().open(path_, O_RDWR, 0, fd)) {
      if (e == EACCES || e == EROFS || e == EPERM)
        fail("El archivo '" + path_ + "' es de sólo lectura: no se puede modificar (" +
             systemError(e) + ").");
      fail("No se puede abrir '" + path_ + "' para modificarlo: " + systemError(e));
    }
    try {
      try {
        lock_->beginWriting(this);
      } catch (const Failure& f) {
        refusal_ = f.description();  // the next change would wait as long, for the same answer
        throw;
      }
      try {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || now.st_dev != opened_.st_dev ||
            now.st_ino != opened_.st_ino || now.st_size != opened_.st_size ||
            now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec)
          fail("El archivo '" + path_ +
               "' ha cambiado desde que se abrió; vuelva a compararlo antes de modificarlo.");
        requireNotInUse(path_);
        lockEntry_.emplace(path_);
      } catch (...) {
        lock_->endWriting(this);
        throw;
      }
    } catch (...) {
      disk().close(fd);
      throw;
    }
    wfd_ = fd;
  }

 private:
  void say(const std::string& text, bool alert = false) {
    if (notice_) notice_({text, alert});
  }

  void backUpFirst() {
    std::vector<std::string> removed;
    backup_ = backUp(path_, removed);
    for (const std::string& r : removed)
      say("Se ha borrado '" + r +
          "', una copia de seguridad que una ejecución interrumpida dejó a medio hacer.");
  }

  // A copy that cannot be removed stays, a whole backup under its own name: nothing is lost.
  void dropBackup() {
    disk().remove(backup_);
    disk().syncFolderOf(backup_);
    backup_.clear();
  }

  int fd_;
  int wfd_ = -1;
  std::uint64_t size_;
  struct stat opened_;
  std::string path_;
  std::shared_ptr<FileLock> lock_;
  std::string refusal_;  // why this opening must not change the file, when it must not
  NoticeSink notice_;
  std::optional<AccessLockEntry> lockEntry_;
  std::string backup_;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<Source> fileSource(const std::string& path, NoticeSink notice) {
  if (path.empty()) fail("No se ha indicado el archivo de la base de datos");
  std::string why;
  struct stat st {};
  const int fd = openRegularFile(path, why, &st);
  if (fd < 0) fail("No se puede abrir el archivo '" + path + "': " + why);
  Recovery recovery;
  std::shared_ptr<FileLock> lock;
  try {
    lock = FileLock::open(path, st, [&] { recovery = recoverJournal(path); });
    // Putting a journal back may have cut the file to its old size.
    if (::fstat(fd, &st) != 0) fail("No se puede abrir el archivo '" + path + "': " + systemError(errno));
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (!recovery.notice.empty() && notice) notice({recovery.notice, true});
  std::string refusal;
  if (recovery.refuseChanges)
    refusal = "'" + path + "' no se modifica esta vez: tenía al lado un diario que no le "
              "corresponde (se ha apartado). Vuelva a abrirlo para modificarlo.";
  return std::make_unique<FileSource>(fd, st, path, std::move(lock), std::move(refusal),
                                      std::move(notice));
}

}  // namespace brenik::jet
