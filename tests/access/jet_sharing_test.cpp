// A file shared with other programs while it is changed: readers in a loop, a second run that
// wants to change it too, and Access looking at its lock file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/check/Checker.h"
#include "platform/access/file/Database.h"
#include "platform/access/pages/Disk.h"
#include "platform/access/pages/FileLock.h"
#include "platform/access/pages/Journal.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::Copy;

constexpr const char* kFile = "compIndexTestV2000.mdb";
constexpr const char* kBusy = "lo está modificando otro programa";

// Openings here wait a short while for a writer elsewhere, so that the tests stay quick.
struct ShortWait {
  ShortWait() { setLockWait(std::chrono::milliseconds(150)); }
  ~ShortWait() {
    setLockWait(std::chrono::milliseconds(3000));
    setDiskStepHook(nullptr);
  }
};

// A run's changes, one after another, as repairs make them.
const std::vector<std::function<void(Database&)>>& repairs() {
  static const std::vector<std::function<void(Database&)>> all = {
      [](Database& db) { alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false); },
      [](Database& db) { addColumn(db, "Table1", "Extra", {ColumnType::Long}, {}); },
      [](Database& db) { alterColumn(db, "Table1", "RS_AGENTE", {ColumnType::Text, 120}, false); },
      [](Database& db) { addColumn(db, "Table1", "Nota", {ColumnType::Text, 30}, {}); },
      [](Database& db) { setColumnProperty(db, "Table1", "Nota", "DefaultValue", Value("\"x\"")); },
      [](Database& db) { dropColumn(db, "Table1", "Extra"); },
      [](Database& db) { alterColumn(db, "Table1", "Nota", {ColumnType::Memo}, false); },
  };
  return all;
}

// The file once every repair is made, on a copy of its own.
std::vector<char> repaired(std::size_t count) {
  Copy c(kFile);
  Database db = Database::open(c.path);
  for (std::size_t i = 0; i < count; ++i) repairs()[i](db);
  return bytesOf(c.path);
}

// A child process and two pipes to hold it at a point and let it go on.
class Child {
 public:
  explicit Child(const std::function<void(Child&)>& body) {
    if (::pipe(up_) != 0 || ::pipe(down_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      int code = 0;
      try {
        body(*this);
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) wait();
    for (int fd : {up_[0], up_[1], down_[0], down_[1]}) ::close(fd);
  }
  // In the child: tells the parent it is at the point, and waits to be let go on.
  void pause() {
    char c = 'p';
    (void)!::write(up_[1], &c, 1);
    (void)!::read(down_[0], &c, 1);
  }
  // In the parent.
  void waitForPause() {
    char c;
    ASSERT_EQ(::read(up_[0], &c, 1), 1);
  }
  void resume() {
    char c = 'c';
    (void)!::write(down_[1], &c, 1);
  }
  bool running() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    done_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  int wait() {
    if (!done_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      done_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return code_;
  }

 private:
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool done_ = false;
  int code_ = -1;
};

std::string refusal(const std::function<void()>& open) {
  try {
    open();
  } catch (const Failure& f) {
    return f.description();
  }
  return {};
}

// A writer stopped with its journal on the disk and half its pages written: an opening
// elsewhere waits, says the file is being changed, and leaves the journal to its writer.
TEST(JetSharing, AnOpeningLeavesAJournalToTheWriterAtWork) {
  SKIP_WITHOUT_FIXTURES();
  ShortWait quick;
  const auto after = repaired(1);
  Copy c(kFile);
  Child writer([&](Child& self) {
    int writes = 0;
    setDiskStepHook([&](const char* step) {
      if (std::strcmp(step, "escribir") == 0 && ++writes == 2) self.pause();
      return 0;
    });
    Database db = Database::open(c.path);
    repairs()[0](db);
  });
  writer.waitForPause();
  ASSERT_TRUE(fs::exists(journalPath(c.path)));
  const auto halfway = bytesOf(c.path);
  for (int i = 0; i < 3; ++i) {
    const std::string why = refusal([&] { Database::open(c.path); });
    EXPECT_NE(why.find(kBusy), std::string::npos) << why;
  }
  EXPECT_TRUE(fs::exists(journalPath(c.path)));
  EXPECT_EQ(bytesOf(c.path), halfway);
  writer.resume();
  ASSERT_EQ(writer.wait(), 0);
  EXPECT_FALSE(fs::exists(journalPath(c.path)));
  EXPECT_EQ(bytesOf(c.path), after);
  test::expectReadersAgree(c.path);
}

// A repair run while comparisons of the same file open it in a loop: the comparisons wait or
// are told the file is being changed, and the run's changes all land, as they would alone.
TEST(JetSharing, ComparisonsInALoopDuringARepairRunChangeNothing) {
  SKIP_WITHOUT_FIXTURES();
  ShortWait quick;
  const auto after = repaired(repairs().size());
  Copy c(kFile);
  Child writer([&](Child&) {
    // Each change holds the file a while, so that the loop meets one however fast it is.
    setDiskStepHook([](const char* step) {
      if (std::strcmp(step, "escribir") == 0) ::usleep(10000);
      return 0;
    });
    Database db = Database::open(c.path);
    for (const auto& repair : repairs()) {
      repair(db);
      ::usleep(20000);
    }
  });
  int opened = 0, busy = 0;
  while (writer.running()) {
    const std::string why = refusal([&] {
      Database db = Database::open(c.path);
      checkDatabase(db);  // a comparison reads the whole catalog; the checker reads more
    });
    if (why.empty())
      ++opened;
    else if (why.find(kBusy) != std::string::npos)
      ++busy;
  }
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_GT(busy, 0) << "ninguna apertura ha coincidido con el cambio";
  EXPECT_FALSE(fs::exists(journalPath(c.path)));
  EXPECT_EQ(bytesOf(c.path), after);
  test::expectReadersAgree(c.path);
}

// Two repair runs on one file: the one that changes it first goes on to its end; the other is
// refused, at once from its second change on, and never writes.
TEST(JetSharing, OfTwoRepairRunsTheSecondIsRefused) {
  SKIP_WITHOUT_FIXTURES();
  ShortWait quick;
  const auto afterFirst = repaired(1);
  const auto afterAll = repaired(repairs().size());
  Copy c(kFile);
  // Both runs have opened the file before the first changes it.
  Child first([&](Child& self) {
    Database db = Database::open(c.path);
    self.pause();
    repairs()[0](db);
    self.pause();
    for (std::size_t i = 1; i < repairs().size(); ++i) repairs()[i](db);
  });
  first.waitForPause();
  Database second = Database::open(c.path);
  first.resume();
  first.waitForPause();
  EXPECT_EQ(bytesOf(c.path), afterFirst);
  std::string why = refusal([&] { repairs()[1](second); });
  EXPECT_NE(why.find(kBusy), std::string::npos) << why;
  const auto start = std::chrono::steady_clock::now();
  why = refusal([&] { repairs()[3](second); });
  EXPECT_NE(why.find(kBusy), std::string::npos) << why;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(bytesOf(c.path), afterFirst);
  first.resume();
  ASSERT_EQ(first.wait(), 0);
  EXPECT_EQ(bytesOf(c.path), afterAll);
  EXPECT_FALSE(refusal([&] { repairs()[1](second); }).empty());
  EXPECT_EQ(bytesOf(c.path), afterAll);
}

std::string lockEntryOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes;
}

// While it changes a file, the writer is in the lock file Access reads, as Access itself would
// be; it leaves no trace there afterwards.
TEST(JetSharing, TheWriterIsInTheLockFileWhileItChangesTheFile) {
  SKIP_WITHOUT_FIXTURES();
  char host[64] = {};
  ::gethostname(host, sizeof host - 1);
  for (const bool lockFileThere : {false, true}) {
    SCOPED_TRACE(lockFileThere ? "con un .ldb vacío" : "sin .ldb");
    Copy c(kFile);
    const fs::path lock = c.dir.path() / "compIndexTestV2000.ldb";
    if (lockFileThere) std::ofstream(lock, std::ios::binary) << std::string(128, '\0');
    {
      Database db = Database::open(c.path);
      repairs()[0](db);
      ASSERT_TRUE(fs::exists(lock));
      const std::string entry = lockEntryOf(lock.string());
      ASSERT_GE(entry.size(), 64u);
      EXPECT_EQ(entry.substr(0, std::strlen(host)), std::string(host).substr(0, 31));
      EXPECT_EQ(entry.substr(32, 5), "Admin");
      // Access, or another run, sees the file in use.
      Database other = Database::open(c.path);
      const std::string why = refusal([&] { repairs()[1](other); });
      EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(fs::exists(lock), lockFileThere);
    if (lockFileThere) {
      EXPECT_EQ(lockEntryOf(lock.string()), std::string(128, '\0'));
    }
  }
}

}  // namespace
}  // namespace brenik::jet
