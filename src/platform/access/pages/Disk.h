#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace brenik::jet {

// Every call by which a change reaches the disk: the journal, the backup and the database's own
// pages go through here, so that a test can stand between the writer and the disk (a power cut
// that loses what was not flushed). Each call returns 0 or the errno value of its failure.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual int open(const std::string& path, int flags, int mode, int& fd);
  virtual int close(int fd);
  // Whole ranges only: a read that meets the end of the file is EIO.
  virtual int read(int fd, std::uint8_t* out, std::size_t length, std::uint64_t offset);
  virtual int write(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset);
  // Pieces that lie end to end in the file from `offset`, in as few calls as the system takes.
  struct Piece {
    const std::uint8_t* data;
    std::size_t length;
  };
  virtual int write(int fd, std::span<const Piece> pieces, std::uint64_t offset);
  virtual int sync(int fd);
  virtual int allocate(int fd, std::uint64_t offset, std::uint64_t length);
  virtual int truncate(int fd, std::uint64_t size);
  virtual int size(int fd, std::uint64_t& out);
  virtual int remove(const std::string& path);
  virtual int rename(const std::string& from, const std::string& to);
  // A new name, a removal or a rename is durable only once the folder holding it is.
  virtual int syncFolderOf(const std::string& path);
};

// The disk in use: the real one unless a test set another (null puts the real one back).
Disk& disk();
void setDisk(Disk* replacement);

// Test seam: called with the step's name before every step that reaches the disk, so that a
// test can stop the program at each of them, or make the step fail as the disk would (the hook
// returns an errno value; 0 lets the step run).
void setDiskStepHook(std::function<int(const char* step)> hook);
// 0, or the errno value the hook makes this step fail with.
int diskStep(const char* name);

// A descriptor closed when it goes out of scope.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { reset(); }
  OpenFile(OpenFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OpenFile& operator=(OpenFile&& o) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

}  // namespace brenik::jet
