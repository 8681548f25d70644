// Changes to a file are all or nothing: journal, crashes at every disk step, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/access/Database.h"
#include "platform/access/Journal.h"
#include "platform/access/SchemaChanges.h"
#include "platform/access/UsageMapWriter.h"
#include "ui/TempDir.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::Copy;

// Changes one existing page and adds two new ones.
void smallChange(Transaction& t) {
  const std::uint32_t a = t.allocate();
  const std::uint32_t b = t.allocate();
  t.change(a)[0] = 0x01;
  t.change(b)[100] = 0x42;
  std::uint8_t* header = t.change(0);
  header[0x7F0] ^= 0xFF;  // past the encoded part of the header: any byte will do
}

struct HookReset {
  ~HookReset() { setDiskStepHook(nullptr); }
};

TEST(JetTransaction, CommitWritesAllPagesAndBacksTheFileUpFirst) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("emptyV2000.mdb");
  const auto before = bytesOf(c.path);
  std::string notice;
  {
    Database db = Database::open(c.path);
    db.setNotice([&](const std::string& n) { notice = n; });
    db.change(smallChange);
    // A second change in the same session makes no second backup.
    db.change([](Transaction& t) { t.change(0)[0x7F1] ^= 0xFF; });
  }
  const auto after = bytesOf(c.path);
  test::expectReadersAgree(c.path);
  ASSERT_EQ(after.size(), before.size() + 2 * 4096);
  EXPECT_EQ(after[before.size()], 0x01);
  EXPECT_EQ(after[0x7F0], static_cast<char>(before[0x7F0] ^ 0xFF));
  EXPECT_FALSE(fs::exists(journalPath(c.path)));

  std::vector<fs::path> backups;
  for (const auto& e : fs::directory_iterator(c.dir.path()))
    if (e.path().string().find(".bak.mdb") != std::string::npos) backups.push_back(e.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(bytesOf(backups[0].string()), before);
  EXPECT_NE(notice.find(backups[0].string()), std::string::npos) << notice;
  EXPECT_TRUE(std::regex_search(backups[0].filename().string(),
                                std::regex(R"(^emptyV2000\.\d{8}-\d{6}\.bak\.mdb$)")));

  // The new pages are in use for Access: their bits in the global map of free pages are clear.
  Database again = Database::open(c.path);
  EXPECT_EQ(again.pageCount(), before.size() / 4096 + 2);
  again.change([&](Transaction& t) {
    for (std::uint32_t p : {again.pageCount() - 2, again.pageCount() - 1})
      EXPECT_FALSE(usageMapHas(t, 1u << 8, p)) << p;
    EXPECT_TRUE(usageMapHas(t, 1u << 8, again.pageCount())) << "past the end is free";
  });
}

TEST(JetTransaction, AChangeThatFailsOrIsNotCommittedLeavesTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("emptyV2000.mdb");
  const auto before = bytesOf(c.path);
  Database db = Database::open(c.path);
  EXPECT_THROW(db.change([](Transaction& t) {
    smallChange(t);
    throw Failure(1, "a mitad");
  }),
               Failure);
  EXPECT_EQ(bytesOf(c.path), before);
  // The same session can go on changing the file afterwards.
  db.change(smallChange);
  EXPECT_EQ(bytesOf(c.path).size(), before.size() + 2 * 4096);
  test::expectReadersAgree(c.path);
}

// The program killed before every disk step of a change: once the file is opened again, it is
// exactly the old one or exactly the new one.
void expectOldOrNewAfterEveryKill(const std::string& file,
                                  const std::function<void(Database&)>& change) {
  Copy model(file);
  const auto before = bytesOf(model.path);
  {
    Database db = Database::open(model.path);
    change(db);
  }
  const auto after = bytesOf(model.path);
  ASSERT_NE(before, after);
  // Every copy below ends byte for byte as one of these two.
  test::expectReadersAgree(model.path);

  bool sawOld = false, sawNew = false;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("paso " + std::to_string(stopAt));
    Copy c(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int steps = 0;
      setDiskStepHook([&](const char*) {
        if (steps++ == stopAt) ::_exit(7);
        return 0;
      });
      try {
        Database db = Database::open(c.path);
        change(db);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == 0 || code == 7) << code;
    Database::open(c.path);  // opening finishes or undoes what the crash left
    EXPECT_FALSE(fs::exists(journalPath(c.path)));
    const auto now = bytesOf(c.path);
    EXPECT_TRUE(now == before || now == after);
    sawOld |= now == before;
    sawNew |= now == after;
    if (code == 0) break;
    ASSERT_LT(stopAt, 200);
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

TEST(JetTransaction, AKilledChangeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("emptyV2000.mdb", [](Database& db) { db.change(smallChange); });
}

// The same for a real change that rewrites rows, the definition and the usage maps.
TEST(JetTransaction, AKilledFieldChangeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("compIndexTestV2000.mdb", [](Database& db) {
    alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  });
}

// A disk that fails at any step of a change: the change is refused with what happened, and the
// file is as it was, with no journal left behind.
TEST(JetTransaction, DiskFailuresAreRefusedAndChangeNothing) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* step;
    int occurrence;  // which time the step comes
    int error;
    const char* says;
  } cases[] = {
      {"diario-crear", 0, ENOSPC, "no queda espacio en el disco"},
      {"diario-escribir", 0, ENOSPC, "no queda espacio en el disco"},
      {"diario-fsync", 0, EIO, "error de lectura o escritura"},
      {"crecer", 0, ENOSPC, "no queda espacio en el disco"},
      {"escribir", 1, EIO, "error de lectura o escritura"},
      {"fsync", 0, EIO, "error de lectura o escritura"},
      {"diario-borrar", 0, EIO, "error de lectura o escritura"},
  };
  HookReset reset;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    Copy c("emptyV2000.mdb");
    const auto before = bytesOf(c.path);
    Database db = Database::open(c.path);
    int seen = 0;
    setDiskStepHook([&](const char* step) {
      return std::strcmp(step, k.step) == 0 && seen++ == k.occurrence ? k.error : 0;
    });
    try {
      db.change(smallChange);
      ADD_FAILURE() << "el cambio no se ha rechazado";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(k.says), std::string::npos) << f.description();
      EXPECT_NE(f.description().find("no se ha modificado"), std::string::npos) << f.description();
    }
    setDiskStepHook(nullptr);
    EXPECT_EQ(bytesOf(c.path), before);
    EXPECT_FALSE(fs::exists(journalPath(c.path)));
  }
}

TEST(JetTransaction, FilesThatMustNotBeChangedAreRefusedUntouched) {
  SKIP_WITHOUT_FIXTURES();
  const auto refused = [](const std::string& path, const std::string& says,
                          const std::function<void(Database&)>& meanwhile = {}) {
    const auto before = bytesOf(path);
    Database db = Database::open(path);
    if (meanwhile) meanwhile(db);
    try {
      db.change(smallChange);
      ADD_FAILURE() << "el cambio no se ha rechazado";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(says), std::string::npos) << f.description();
    }
    EXPECT_EQ(bytesOf(path), before);
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
      EXPECT_EQ(e.path().string().find(".bak."), std::string::npos) << "sin copia: " << e.path();
  };
  {
    SCOPED_TRACE("Access 97");
    Copy c("testV1997.mdb");
    refused(c.path, "Access 97");
  }
  const bool noAccdb = test::accdbFixtures().empty();  // those cases are left out, and said
  for (const char* name : {"testV2007.accdb", "testV2010.accdb"}) {
    SCOPED_TRACE(name);
    if (noAccdb) break;
    Copy c(name);
    refused(c.path, "es una base de datos de Access 2007 o posterior (.accdb): se puede "
                    "comparar, pero todavía no modificar.");
  }
  {
    SCOPED_TRACE("abierta en Access");
    Copy c("emptyV2000.mdb");
    std::string entry(64, '\0');
    entry.replace(0, 10, "PC-OFICINA");
    entry.replace(32, 5, "Admin");
    std::ofstream((c.dir.path() / "emptyV2000.ldb").string(), std::ios::binary) << entry;
    refused(c.path, "está abierta en Access (equipo 'PC-OFICINA', usuario 'Admin'");
  }
  {
    SCOPED_TRACE("sólo lectura");
    Copy c("emptyV2000.mdb");
    fs::permissions(c.path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    refused(c.path, "es de sólo lectura");
  }
  {
    SCOPED_TRACE("cambiado por otro programa después de abrirlo");
    Copy c("emptyV2000.mdb");
    refused(c.path, "ha cambiado desde que se abrió", [&](Database&) {
      fs::last_write_time(c.path, fs::last_write_time(c.path) + std::chrono::seconds(5));
    });
  }
  if (noAccdb) GTEST_SKIP() << "no está la carpeta de archivos .accdb: sus casos no se han probado";
}

TEST(JetTransaction, AnEmptyLockFileIsNoUser) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("emptyV2000.mdb");
  std::ofstream((c.dir.path() / "emptyV2000.ldb").string(), std::ios::binary)
      << std::string(128, '\0');
  Database db = Database::open(c.path);
  EXPECT_NO_THROW(db.change(smallChange));
  test::expectReadersAgree(c.path);
}

}  // namespace
}  // namespace brenik::jet
