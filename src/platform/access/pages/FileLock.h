#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace brenik::jet {

// How our processes share a database file. A writer holds the file's lock exclusive from its
// first change until it closes the file; an opening takes the lock shared for a moment to make
// sure that no writer is at work, and puts back what a journal kept only with the lock
// exclusive, so that no opening ever undoes a change that its writer is still making. The lock
// belongs to an open file description, so a process keeps one per file, shared by every opening
// of that file in the process.
class FileLock {
 public:
  // The lock of `path`, whose open descriptor `file` describes. While another process changes
  // the file, waits a little and then fails ("... lo está modificando otro programa"). When a
  // journal is beside the file, `recover` runs with the lock exclusive.
  static std::shared_ptr<FileLock> open(const std::string& path, const struct stat& file,
                                         const std::function<void()>& recover);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // `writer` becomes the file's one writer: waits a little while another process has the lock,
  // then fails ("... lo está modificando otro programa"); fails at once when another opening in
  // this process is writing the file.
  void beginWriting(const void* writer);
  // Lets the lock go when `writer` stops writing (nothing when it was not writing).
  void endWriting(const void* writer);

  struct Key {
    dev_t dev;
    ino_t ino;
    bool operator<(const Key& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
  };

 private:
  FileLock(int fd, bool writable, Key key, std::string path);
  void admit(const std::function<void()>& recover);

  int fd_;
  bool writable_;
  bool supported_ = true;  // some network folders take no locks: reading goes on without one
  Key key_;
  std::string path_;
  const void* writer_ = nullptr;
};

// How long an opening waits for another process to let go of a file (test seam).
void setLockWait(std::chrono::milliseconds wait);

}  // namespace brenik::jet
