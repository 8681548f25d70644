#include "PowerCutDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace brenik::jet::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string folderOf(const std::string& path) {
  const std::string dir = fs::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

}  // namespace

int PowerCutDisk::open(const std::string& path, int flags, int mode, int& fd) {
  if (dead_) return EIO;
  const bool existed = fs::exists(path);
  const std::optional<std::vector<std::uint8_t>> before =
      (flags & O_TRUNC) && existed ? durableIfExists(path) : std::nullopt;
  if (const int e = Disk::open(path, flags, mode, fd)) return e;
  struct stat st {};
  ::fstat(fd, &st);
  const Id id{st.st_dev, st.st_ino};
  files_[fd] = id;
  names_[id] = path;
  if (!existed) unflushedNames_.push_back({NameUndo::Created, path, {}, std::nullopt});
  if (before) unflushed_[id].push_back({before->size(), 0, *before});
  return 0;
}

int PowerCutDisk::close(int fd) {
  files_.erase(fd);
  return Disk::close(fd);
}

// Records what a change of [offset, offset + length) would overwrite, and the size before it.
void PowerCutDisk::remember(int fd, std::uint64_t offset, std::uint64_t length) {
  const auto it = files_.find(fd);
  if (it == files_.end()) return;
  std::uint64_t size = 0;
  Disk::size(fd, size);
  DataUndo undo{size, offset, {}};
  if (offset < size) {
    undo.old.resize(static_cast<std::size_t>(std::min(length, size - offset)));
    Disk::read(fd, undo.old.data(), undo.old.size(), offset);
  }
  unflushed_[it->second].push_back(std::move(undo));
}

int PowerCutDisk::write(int fd, const std::uint8_t* data, std::size_t length,
                        std::uint64_t offset) {
  if (dead_) return EIO;
  remember(fd, offset, length);
  return Disk::write(fd, data, length, offset);
}

int PowerCutDisk::write(int fd, std::span<const Piece> pieces, std::uint64_t offset) {
  if (dead_) return EIO;
  std::uint64_t length = 0;
  for (const Piece& p : pieces) length += p.length;
  remember(fd, offset, length);
  return Disk::write(fd, pieces, offset);
}

int PowerCutDisk::sync(int fd) {
  if (dead_) return EIO;
  if (const auto it = files_.find(fd); it != files_.end()) unflushed_.erase(it->second);
  return Disk::sync(fd);
}

int PowerCutDisk::allocate(int fd, std::uint64_t offset, std::uint64_t length) {
  if (dead_) return EIO;
  remember(fd, offset, 0);
  return Disk::allocate(fd, offset, length);
}

int PowerCutDisk::truncate(int fd, std::uint64_t size) {
  if (dead_) return EIO;
  remember(fd, size, UINT64_MAX);  // a file cut shorter loses its tail
  return Disk::truncate(fd, size);
}

// The bytes the file would have after a power cut that lost all it holds unflushed.
std::vector<std::uint8_t> PowerCutDisk::durableContents(const std::string& path) {
  std::vector<std::uint8_t> bytes = contentsOf(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return bytes;
  const auto it = unflushed_.find(Id{st.st_dev, st.st_ino});
  if (it == unflushed_.end()) return bytes;
  for (auto undo = it->second.rbegin(); undo != it->second.rend(); ++undo) {
    if (bytes.size() < undo->offset + undo->old.size())
      bytes.resize(static_cast<std::size_t>(undo->offset + undo->old.size()));
    std::copy(undo->old.begin(), undo->old.end(), bytes.begin() + static_cast<long>(undo->offset));
    bytes.resize(static_cast<std::size_t>(undo->oldSize));
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> PowerCutDisk::durableIfExists(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  return durableContents(path);
}

int PowerCutDisk::remove(const std::string& path) {
  if (dead_) return EIO;
  const std::optional<std::vector<std::uint8_t>> before = durableIfExists(path);
  if (const int e = Disk::remove(path)) return e;
  for (auto it = names_.begin(); it != names_.end();)
    it = it->second == path ? names_.erase(it) : std::next(it);
  unflushedNames_.push_back({NameUndo::Removed, path, {}, before});
  return 0;
}

int PowerCutDisk::rename(const std::string& from, const std::string& to) {
  if (dead_) return EIO;
  const std::optional<std::vector<std::uint8_t>> replaced = durableIfExists(to);
  if (const int e = Disk::rename(from, to)) return e;
  for (auto& [id, name] : names_)
    if (name == from) name = to;
  unflushedNames_.push_back({NameUndo::Renamed, to, from, replaced});
  return 0;
}

int PowerCutDisk::syncFolderOf(const std::string& path) {
  if (dead_) return EIO;
  const std::string folder = folderOf(path);
  std::erase_if(unflushedNames_, [&](const NameUndo& u) {
    return folderOf(u.path) == folder && (u.kind != NameUndo::Renamed || folderOf(u.from) == folder);
  });
  return Disk::syncFolderOf(path);
}

void PowerCutDisk::cut(Loss loss, unsigned seed) {
  dead_ = true;
  std::mt19937 random(seed);
  const auto lost = [&] { return loss == Loss::All || random() % 2 == 0; };
  // The files' unflushed bytes, the latest first.
  for (auto& [id, undos] : unflushed_) {
    const auto name = names_.find(id);
    if (name == names_.end()) continue;  // removed: its durable bytes are kept with the removal
    const int fd = ::open(name->second.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
      if (!lost()) continue;
      Disk::write(fd, undo->old.data(), undo->old.size(), undo->offset);
      Disk::truncate(fd, undo->oldSize);
    }
    ::close(fd);
  }
  unflushed_.clear();
  // The folders' changes: those after some point are lost, the latest first.
  std::size_t keep = 0;
  if (loss == Loss::Some) keep = random() % (unflushedNames_.size() + 1);
  for (std::size_t i = unflushedNames_.size(); i-- > keep;) {
    const NameUndo& u = unflushedNames_[i];
    if (u.kind == NameUndo::Created) {
      ::unlink(u.path.c_str());
    } else if (u.kind == NameUndo::Removed) {
      if (u.replaced) writeWhole(u.path, *u.replaced);
    } else {
      ::rename(u.path.c_str(), u.from.c_str());
      if (u.replaced) writeWhole(u.path, *u.replaced);
    }
  }
  unflushedNames_.clear();
}

}  // namespace brenik::jet::test
