// A disk that fills up during a change, for real: a small tmpfs where the backup, the journal or
// the file's new pages find no room. The change is refused in Spanish and leaves the file byte
// for byte as it was, with no backup, journal or piece of either left behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "FileCopy.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/pages/Disk.h"
#include "platform/access/pages/Journal.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;

// A folder on a tmpfs of its own of `bytes` bytes; `why` says why not when it cannot be mounted.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t bytes) {
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, size.c_str()) != 0)
      why_ = std::string("no se puede montar un tmpfs aquí (") + std::strerror(errno) + ")";
  }
  ~SmallDisk() {
    if (why_.empty()) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  const std::string& why() const { return why_; }
  std::string file(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) out.push_back(e.path().filename());
    return out;
  }

 private:
  brenik::test::TempDir dir_;
  std::string why_;
};

constexpr std::uint64_t kBlock = 4096;
constexpr const char* kFile = "compIndexTestV2000.mdb";

void change(Database& db) { alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false); }

// What the change needs on the disk: its journal and the pages it adds, measured on a copy.
struct Needs {
  std::uint64_t file = 0, journal = 0, growth = 0;
};
Needs measure() {
  test::Copy c(kFile);
  Needs n;
  n.file = fs::file_size(c.path);
  setDiskStepHook([&](const char* step) {
    if (std::strcmp(step, "crecer") == 0) n.journal = fs::file_size(journalPath(c.path));
    return 0;
  });
  Database db = Database::open(c.path);
  change(db);
  setDiskStepHook(nullptr);
  n.growth = fs::file_size(c.path) - n.file;
  return n;
}

std::uint64_t blocks(std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

TEST(JetFullDisk, AChangeThatFindsNoRoomChangesNothingAndLeavesNothingBehind) {
  SKIP_WITHOUT_FIXTURES();
  if (::geteuid() != 0) GTEST_SKIP() << "hace falta ser root para montar un tmpfs";
  const Needs needs = measure();
  ASSERT_GT(needs.journal, 2 * kBlock);
  ASSERT_GE(needs.growth, 2 * kBlock);
  // Room for the file and its lock file, and then for what each case says.
  const std::uint64_t base = blocks(needs.file) + kBlock;
  const struct Case {
    const char* what;
    std::uint64_t room;
    const char* says;
  } cases[] = {
      {"sin sitio para la copia de seguridad", base + blocks(needs.file) / 2,
       "No se ha podido hacer la copia de seguridad"},
      {"sin sitio para el diario", base + blocks(needs.file) + blocks(needs.journal) / 2,
       "No se puede escribir el diario"},
      {"sin sitio para las páginas nuevas",
       base + blocks(needs.file) + blocks(needs.journal) + blocks(needs.growth) / 2,
       "No se puede ampliar"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SmallDisk disk(k.room);
    if (!disk.why().empty()) GTEST_SKIP() << disk.why();
    const std::string path = disk.file(kFile);
    fs::copy_file(test::anyFixture(kFile), path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    const auto before = bytesOf(path);
    {
      Database db = Database::open(path);
      try {
        change(db);
        ADD_FAILURE() << "el cambio no se ha rechazado";
      } catch (const Failure& f) {
        EXPECT_NE(f.description().find(k.says), std::string::npos) << f.description();
        EXPECT_NE(f.description().find("no queda espacio en el disco"), std::string::npos)
            << f.description();
        EXPECT_NE(f.description().find("El archivo no se ha modificado."), std::string::npos)
            << f.description();
      }
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(disk.names(), std::vector<std::string>{kFile});
  }
}

}  // namespace
}  // namespace brenik::jet
