#pragma once

// A disk that holds what was not flushed as an operating system's cache does, and can lose it
// as a power cut would: for testing that a change reaches the disk in the right order.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/access/pages/Disk.h"

namespace brenik::jet::test {

class PowerCutDisk : public Disk {
 public:
  enum class Loss {
    All,   // nothing that was not flushed survives
    Some,  // each unflushed write survives or not; of the folders' changes, those before a point
  };

  int open(const std::string& path, int flags, int mode, int& fd) override;
  int close(int fd) override;
  int write(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset) override;
  int write(int fd, std::span<const Piece> pieces, std::uint64_t offset) override;
  int sync(int fd) override;
  int allocate(int fd, std::uint64_t offset, std::uint64_t length) override;
  int truncate(int fd, std::uint64_t size) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int syncFolderOf(const std::string& path) override;

  // The power goes: what was not flushed is lost as `loss` says, and from now on every call
  // fails without reaching the disk.
  void cut(Loss loss, unsigned seed);

 private:
  struct Id {
    dev_t dev;
    ino_t ino;
    bool operator<(const Id& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
  };
  // What a write, a growth or a cut of a file changed, to be put back.
  struct DataUndo {
    std::uint64_t oldSize;
    std::uint64_t offset;
    std::vector<std::uint8_t> old;  // the bytes overwritten within the old size
  };
  // A folder's change that was not flushed.
  struct NameUndo {
    enum Kind { Created, Removed, Renamed } kind;
    std::string path;  // created or removed; for a rename, the new name
    std::string from;  // for a rename
    std::optional<std::vector<std::uint8_t>> replaced;  // what the name held before, durable
  };

  void remember(int fd, std::uint64_t offset, std::uint64_t length);
  std::vector<std::uint8_t> durableContents(const std::string& path);
  std::optional<std::vector<std::uint8_t>> durableIfExists(const std::string& path);

  bool dead_ = false;
  std::map<int, Id> files_;
  std::map<Id, std::string> names_;
  std::map<Id, std::vector<DataUndo>> unflushed_;
  std::vector<NameUndo> unflushedNames_;  // in the order they came
};

}  // namespace brenik::jet::test
