// Changes to a file are all or nothing: journal, crashes at every disk step, refusals.
#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <regex>

#include "FileCopy.h"
#include "PowerCutDisk.h"
#include "ReadersAgree.h"
#include "platform/access/changes/CatalogRows.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/check/Checker.h"
#include "platform/access/file/Database.h"
#include "platform/access/pages/Disk.h"
#include "platform/access/pages/Journal.h"
#include "platform/access/write/UsageMapWriter.h"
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
    db.setNotice([&](const Notice& n) { notice = n.text; });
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

// The backups beside a file, under a backup's own name.
std::vector<fs::path> backupsBeside(const std::string& path) {
  std::vector<fs::path> out;
  const std::regex name(R"(\.\d{8}-\d{6}(-\d+)?\.bak\.mdb$)");
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
    if (std::regex_search(e.path().filename().string(), name)) out.push_back(e.path());
  return out;
}

// Opens the file, as the next run would, with what it says.
std::vector<Notice> reopen(const std::string& path) {
  std::vector<Notice> said;
  Database::open(path, [&](const Notice& n) { said.push_back(n); });
  return said;
}

// Runs `change` on `path` in a child process, killed before disk step `stopAt`; false when the
// change ran to its end first.
bool killedAt(const std::string& path, int stopAt, const std::function<void(Database&)>& change) {
  const pid_t child = ::fork();
  if (child == 0) {
    int steps = 0;
    setDiskStepHook([&](const char*) {
      if (steps++ == stopAt) ::_exit(7);
      return 0;
    });
    try {
      Database db = Database::open(path);
      change(db);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_TRUE(code == 0 || code == 7) << code;
  return code == 7;
}

// The file before and after `change`, made on a copy of its own.
std::pair<std::vector<char>, std::vector<char>> beforeAndAfter(
    const std::string& file, const std::function<void(Database&)>& change) {
  Copy model(file);
  const auto before = bytesOf(model.path);
  {
    Database db = Database::open(model.path);
    change(db);
  }
  const auto after = bytesOf(model.path);
  EXPECT_NE(before, after);
  test::expectReadersAgree(model.path);
  return {before, after};
}

// The program killed before every disk step of a change: once the file is opened again, it is
// exactly the old one or exactly the new one, and a backup is the whole old file or absent.
void expectOldOrNewAfterEveryKill(const std::string& file,
                                  const std::function<void(Database&)>& change) {
  const auto [before, after] = beforeAndAfter(file, change);
  bool sawOld = false, sawNew = false;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("paso " + std::to_string(stopAt));
    Copy c(file);
    const bool killed = killedAt(c.path, stopAt, change);
    reopen(c.path);  // opening finishes or undoes what the crash left
    EXPECT_FALSE(fs::exists(journalPath(c.path)));
    const auto now = bytesOf(c.path);
    EXPECT_TRUE(now == before || now == after);
    for (const fs::path& b : backupsBeside(c.path)) EXPECT_EQ(bytesOf(b.string()), before) << b;
    sawOld |= now == before;
    sawNew |= now == after;
    if (!killed) break;
    ASSERT_LT(stopAt, 300);
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

TEST(JetTransaction, AKilledChangeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("emptyV2000.mdb", [](Database& db) { db.change(smallChange); });
}

// The same for a real change that rewrites rows, the definition and the usage maps: to a memo,
// to a Double (rows that no longer fit move to pages added at the end), and to a decimal.
TEST(JetTransaction, AKilledFieldChangeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("compIndexTestV2000.mdb", [](Database& db) {
    alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  });
  expectOldOrNewAfterEveryKill("compIndexTestV2000.mdb", [](Database& db) {
    alterColumn(db, "Table1", "CD_AGENTE", {ColumnType::Double}, false);
  });
  expectOldOrNewAfterEveryKill("testV2000.mdb", [](Database& db) {
    alterColumn(db, "Table1", "E", {ColumnType::Numeric, 0, false, false, 12, 2}, false);
  });
}

// The same for a new index: a definition that grows, a usage map, a tree filled from the rows.
TEST(JetTransaction, AKilledIndexCreationLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("compIndexTestV2000.mdb", [](Database& db) {
    createIndex(db, "Table1", {"PorNombre", {{"RS_AGENTE"}, {"DC_AGENTE", true}}});
  });
}

// And for a table dropped: catalog rows out of their indexes, pages given back; and for a link
// to another database's table, its catalog row alone.
TEST(JetTransaction, AKilledTableDropLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("testV2000.mdb", [](Database& db) { dropTable(db, "Table3"); });
  SKIP_WITHOUT_ACCDB_FIXTURES();
  expectOldOrNewAfterEveryKill("odbcLinkerTestV2007.accdb", [](Database& db) { dropTable(db, "Ordrar"); });
}

// And for a table made: its definition and map pages, its catalog and access-control rows.
TEST(JetTransaction, AKilledTableCreationLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  setCatalogClock([] { return 46000.5; });  // the new rows are stamped alike every time
  expectOldOrNewAfterEveryKill("testV2000.mdb", [](Database& db) {
    createTable(db, "Campañas", {{"Id", {ColumnType::Long, 0, false, true}, {}},
                                 {"Nombre", {ColumnType::Text, 50}, {true, "\"x\"", false}},
                                 {"Notas", {ColumnType::Memo}, {}}});
  });
  setCatalogClock({});
}

// And for relations made and taken out: both tables' indexes, the relation rows, the catalog.
TEST(JetTransaction, AKilledRelationChangeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  setCatalogClock([] { return 46000.5; });
  expectOldOrNewAfterEveryKill("indexTestV2000.mdb", [](Database& db) {
    createRelation(db, {"Otra", "Table1", "Table2", {{"otherfk3", "id"}}, false, true});
  });
  expectOldOrNewAfterEveryKill("indexTestV2000.mdb",
                               [](Database& db) { deleteRelation(db, "Table1", "Table2Table1"); });
  setCatalogClock({});
}

// And for a row added: its page, its entries in the table's indexes, the row count.
TEST(JetTransaction, AKilledRowInsertionLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryKill("indexTestV2000.mdb", [](Database& db) {
    insertValues(db, "Table1", {{"id", Value(9)}, {"otherfk1", Value(2)}, {"otherfk2", Value(12)},
                                {"data", Value("nueva")}, {"otherfk3", Value(0)}});
  });
}

// And for rows changed and removed with the rows their relations cascade to: Table3Table1
// cascades updates, Table2Table1 deletes.
TEST(JetTransaction, AKilledCascadeLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  const auto idIs = [](int id) { return [id](const Row& r) { return r[0].number() == id; }; };
  expectOldOrNewAfterEveryKill("indexTestV2000.mdb", [&](Database& db) {
    EXPECT_EQ(updateValues(db, "Table3", {{"id", Value(21)}, {"data", Value("otra")}}, idIs(11)), 1u);
  });
  expectOldOrNewAfterEveryKill("indexTestV2000.mdb",
                               [&](Database& db) { EXPECT_EQ(deleteValues(db, "Table2", idIs(1)), 1u); });
}

// And for the files of Access 2007 (.accdb): rows written again, a table made.
TEST(JetTransaction, AKilledChangeOfAnAccdbLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  expectOldOrNewAfterEveryKill("compIndexTestV2007.accdb", [](Database& db) {
    alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  });
  setCatalogClock([] { return 46000.5; });
  expectOldOrNewAfterEveryKill("testV2007.accdb", [](Database& db) {
    createTable(db, "Campañas", {{"Id", {ColumnType::Long, 0, false, true}, {}}});
  });
  setCatalogClock({});
}

// Two changes of one run, the way a run with several repairs makes them.
void twoFieldChanges(Database& db) {
  alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  addColumn(db, "Table1", "Extra", {ColumnType::Long}, {});
}

// A crash, then the user copies the run's backup over the file, as anyone would: a journal the
// crash left belongs to the file as the crash left it, and is never applied to the backup's
// bytes. Opening says so, keeps the journal aside and does not change the file this time.
TEST(JetTransaction, AJournalIsNeverAppliedToARestoredBackup) {
  SKIP_WITHOUT_FIXTURES();
  bool sawSetAside = false;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("paso " + std::to_string(stopAt));
    Copy c("compIndexTestV2000.mdb");
    const bool killed = killedAt(c.path, stopAt, twoFieldChanges);
    const auto backups = backupsBeside(c.path);
    if (backups.empty()) {
      if (!killed) FAIL() << "la ejecución no ha dejado copia de seguridad";
      continue;
    }
    const bool journalLeft = fs::exists(journalPath(c.path));
    fs::copy_file(backups.front(), c.path, fs::copy_options::overwrite_existing);
    const auto restored = bytesOf(c.path);
    std::vector<Notice> said;
    Database db = Database::open(c.path, [&](const Notice& n) { said.push_back(n); });
    EXPECT_EQ(bytesOf(c.path), restored);
    EXPECT_FALSE(fs::exists(journalPath(c.path)));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(c.dir.path()))
      if (e.path().filename().string().find("-diario.no-corresponde-") != std::string::npos)
        aside.push_back(e.path());
    if (!aside.empty()) {
      sawSetAside = true;
      ASSERT_EQ(said.size(), 1u);
      EXPECT_TRUE(said[0].alert);
      EXPECT_NE(said[0].text.find("no corresponde"), std::string::npos) << said[0].text;
      EXPECT_NE(said[0].text.find(aside[0].string()), std::string::npos) << said[0].text;
      try {
        addColumn(db, "Table1", "Otra", {ColumnType::Long}, {});
        ADD_FAILURE() << "se ha modificado un archivo cuyo diario no le correspondía";
      } catch (const Failure& f) {
        EXPECT_NE(f.description().find("no se modifica esta vez"), std::string::npos)
            << f.description();
      }
      EXPECT_EQ(bytesOf(c.path), restored);
    } else {
      // A journal of the run's first change belongs to the backup's bytes as well: putting
      // it back changes nothing.
      EXPECT_EQ(said.empty(), !journalLeft);
    }
    EXPECT_TRUE(checkDatabase(db).findings.empty());
    if (!killed) {
      test::expectReadersAgree(c.path);
      break;
    }
    ASSERT_LT(stopAt, 300);
  }
  EXPECT_TRUE(sawSetAside);
}

// The power goes at a disk step and what was not flushed is lost, all of it or some: the file
// opened again is exactly the old one or exactly the new one, and nothing under a backup's name
// is less than the whole old file.
void expectOldOrNewAfterEveryPowerCut(const std::string& file,
                                      const std::function<void(Database&)>& change) {
  struct PowerCut {};
  const auto [before, after] = beforeAndAfter(file, change);
  HookReset reset;
  for (const auto loss : {test::PowerCutDisk::Loss::All, test::PowerCutDisk::Loss::Some}) {
    for (unsigned seed = 0; seed < (loss == test::PowerCutDisk::Loss::All ? 1u : 3u); ++seed) {
      for (int stopAt = 0;; ++stopAt) {
        SCOPED_TRACE("paso " + std::to_string(stopAt) + ", semilla " + std::to_string(seed));
        Copy c(file);
        bool cut = false;
        {
          test::PowerCutDisk power;
          setDisk(&power);
          int steps = 0;
          setDiskStepHook([&](const char*) -> int {
            if (steps++ != stopAt) return 0;
            power.cut(loss, seed * 1000u + static_cast<unsigned>(stopAt));
            cut = true;
            throw PowerCut{};
          });
          try {
            Database db = Database::open(c.path);
            change(db);
          } catch (const PowerCut&) {
          }
          setDiskStepHook(nullptr);
          // Or the power goes just after the change, before the system wrote what it holds.
          if (!cut) power.cut(loss, seed);
          setDisk(nullptr);
        }
        reopen(c.path);
        EXPECT_FALSE(fs::exists(journalPath(c.path)));
        const auto now = bytesOf(c.path);
        EXPECT_TRUE(now == before || now == after);
        for (const fs::path& b : backupsBeside(c.path)) EXPECT_EQ(bytesOf(b.string()), before) << b;
        if (!cut) break;
        ASSERT_LT(stopAt, 300);
      }
    }
  }
}

TEST(JetTransaction, APowerCutLeavesTheOldFileOrTheNewOne) {
  SKIP_WITHOUT_FIXTURES();
  expectOldOrNewAfterEveryPowerCut("emptyV2000.mdb", [](Database& db) { db.change(smallChange); });
  expectOldOrNewAfterEveryPowerCut("compIndexTestV2000.mdb", [](Database& db) {
    alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  });
  // An index dropped: its tree's pages released and its map emptied.
  expectOldOrNewAfterEveryPowerCut("compIndexTestV2000.mdb",
                                   [](Database& db) { dropIndex(db, "Table1", "CD_AGENTE"); });
}

// A disk that fails at any step of a change: the change is refused with what happened, in
// Spanish, and the file is as it was, with no journal and no backup left behind.
TEST(JetTransaction, DiskFailuresAreRefusedAndChangeNothing) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* step;
    int occurrence;  // which time the step comes
    int error;
    const char* says;
  } cases[] = {
      {"copia-escribir", 0, ENOSPC, "no queda espacio en el disco"},
      {"copia-fsync", 0, EIO, "error de lectura o escritura"},
      {"copia-renombrar", 0, EACCES, "no hay permiso"},
      {"diario-crear", 0, ENOSPC, "no queda espacio en el disco"},
      {"diario-crear", 0, EACCES, "no hay permiso"},
      {"diario-escribir", 0, ENOSPC, "no queda espacio en el disco"},
      {"diario-fsync", 0, EIO, "error de lectura o escritura"},
      {"diario-fsync-carpeta", 0, EIO, "error de lectura o escritura"},
      {"crecer", 0, ENOSPC, "no queda espacio en el disco"},
      {"escribir", 1, EIO, "error de lectura o escritura"},
      {"escribir", 1, EROFS, "el disco es de sólo lectura"},
      {"fsync", 0, EIO, "error de lectura o escritura"},
      {"diario-borrar", 0, EIO, "error de lectura o escritura"},
  };
  HookReset reset;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.step) + " " + k.says);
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
      EXPECT_NE(f.description().find(c.path), std::string::npos) << f.description();
      EXPECT_NE(f.description().find("no se ha modificado"), std::string::npos) << f.description();
    }
    setDiskStepHook(nullptr);
    EXPECT_EQ(bytesOf(c.path), before);
    EXPECT_FALSE(fs::exists(journalPath(c.path)));
    std::vector<std::string> left;  // but the lock file, which stays while the file is open
    for (const auto& e : fs::directory_iterator(c.dir.path()))
      if (e.path() != fs::path(c.path) && e.path().extension() != ".ldb")
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    // The same session changes the file once the disk lets it, with a backup of its own.
    db.change(smallChange);
    EXPECT_EQ(backupsBeside(c.path).size(), 1u);
  }
}

// A disk on which the journal, once written, cannot be read.
struct UnreadableJournal : Disk {
  int open(const std::string& path, int flags, int mode, int& fd) override {
    const int e = Disk::open(path, flags, mode, fd);
    if (e == 0 && path == journal) journalFd = fd;
    return e;
  }
  int read(int fd, std::uint8_t* out, std::size_t n, std::uint64_t at) override {
    return fd == journalFd ? EIO : Disk::read(fd, out, n, at);
  }
  std::string journal;
  int journalFd = -1;
};

// When even putting the old pages back fails (they cannot be written, or read back from the
// journal), the message says the file is half changed and keeps the journal and the backup; the
// next opening puts it back.
TEST(JetTransaction, AFailedUndoSaysTheFileIsHalfChangedAndTheNextOpeningMendsIt) {
  SKIP_WITHOUT_FIXTURES();
  for (const bool journalUnreadable : {false, true}) {
  SCOPED_TRACE(journalUnreadable ? "diario ilegible" : "restaurar falla");
  HookReset reset;
  Copy c("compIndexTestV2000.mdb");
  const auto before = bytesOf(c.path);
  {
    Database db = Database::open(c.path);
    int writes = 0;
    setDiskStepHook([&](const char* step) {
      if (std::strcmp(step, "escribir") == 0 && ++writes == 3) return EIO;
      return std::strcmp(step, "restaurar") == 0 && !journalUnreadable ? EIO : 0;
    });
    UnreadableJournal failing;
    failing.journal = journalPath(c.path);
    if (journalUnreadable) setDisk(&failing);
    try {
      alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
      ADD_FAILURE() << "el cambio no se ha rechazado";
    } catch (const Failure& f) {
      EXPECT_EQ(f.description().find("no se ha modificado"), std::string::npos) << f.description();
      EXPECT_NE(f.description().find("a medio modificar"), std::string::npos) << f.description();
      EXPECT_NE(f.description().find(journalPath(c.path)), std::string::npos) << f.description();
      ASSERT_EQ(backupsBeside(c.path).size(), 1u);
      EXPECT_NE(f.description().find(backupsBeside(c.path)[0].string()), std::string::npos)
          << f.description();
    }
    setDiskStepHook(nullptr);
    setDisk(nullptr);
  }
  EXPECT_NE(bytesOf(c.path), before);
  EXPECT_TRUE(fs::exists(journalPath(c.path)));
  const auto said = reopen(c.path);
  EXPECT_EQ(bytesOf(c.path), before);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].alert);
  EXPECT_NE(said[0].text.find("se ha deshecho"), std::string::npos) << said[0].text;
  EXPECT_NE(said[0].text.find(backupsBeside(c.path)[0].string()), std::string::npos)
      << said[0].text;
  }
}

// The old bytes cannot be read while the journal is written: the change is refused before the
// file is touched, and neither the journal nor the backup stays.
TEST(JetTransaction, OldPagesThatCannotBeReadStopTheChangeBeforeItStarts) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("emptyV2000.mdb");
  const auto before = bytesOf(c.path);
  // The database's own opening for writing, from which the journal takes the old pages.
  struct Unreadable : Disk {
    int open(const std::string& path, int flags, int mode, int& fd) override {
      const int e = Disk::open(path, flags, mode, fd);
      if (e == 0 && path == database && (flags & O_ACCMODE) == O_RDWR) writing = fd;
      return e;
    }
    int read(int fd, std::uint8_t* out, std::size_t n, std::uint64_t at) override {
      return fd == writing ? EIO : Disk::read(fd, out, n, at);
    }
    std::string database;
    int writing = -1;
  } failing;
  failing.database = c.path;
  setDisk(&failing);
  {
    Database db = Database::open(c.path);
    try {
      db.change(smallChange);
      ADD_FAILURE() << "el cambio no se ha rechazado";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find("No se puede leer '" + c.path + "'"), std::string::npos)
          << f.description();
      EXPECT_NE(f.description().find("El archivo no se ha modificado."), std::string::npos)
          << f.description();
    }
    setDisk(nullptr);
  }
  EXPECT_EQ(bytesOf(c.path), before);
  EXPECT_FALSE(fs::exists(journalPath(c.path)));
  EXPECT_TRUE(backupsBeside(c.path).empty());
}

// A copy of a file that a crash in the middle of writing its pages left half changed, with its
// journal, and the bytes it had before.
void killedHalfway(std::optional<Copy>& c, std::vector<char>& before) {
  const auto change = [](Database& db) {
    alterColumn(db, "Table1", "DC_AGENTE", {ColumnType::Memo}, false);
  };
  for (int stopAt = 0; !c; ++stopAt) {
    ASSERT_LT(stopAt, 300);
    c.emplace("compIndexTestV2000.mdb");
    before = bytesOf(c->path);
    ASSERT_TRUE(killedAt(c->path, stopAt, change));
    if (!fs::exists(journalPath(c->path)) || bytesOf(c->path) == before) c.reset();
  }
}

// A journal that cannot be read may belong to a half-changed file: it is kept, and the file is
// not opened at all until it can be read.
TEST(JetTransaction, AJournalThatCannotBeReadKeepsTheFileShut) {
  SKIP_WITHOUT_FIXTURES();
  std::optional<Copy> c;
  std::vector<char> before;
  killedHalfway(c, before);
  ASSERT_TRUE(c);
  const auto halfway = bytesOf(c->path);
  UnreadableJournal failing;
  failing.journal = journalPath(c->path);
  setDisk(&failing);
  try {
    Database::open(c->path);
    ADD_FAILURE() << "se ha abierto un archivo a medio modificar";
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("error de lectura o escritura"), std::string::npos)
        << f.description();
    EXPECT_NE(f.description().find("No se abre el archivo"), std::string::npos) << f.description();
  }
  setDisk(nullptr);
  EXPECT_TRUE(fs::exists(journalPath(c->path)));
  EXPECT_EQ(bytesOf(c->path), halfway);
  reopen(c->path);
  EXPECT_EQ(bytesOf(c->path), before);
}

// The digest journals of version 2 were written with, by an earlier build: one lane of words.
std::uint64_t digestV2(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t w = 0;
    for (std::size_t b = std::min<std::size_t>(8, n - i); b-- > 0;) w = w << 8 | p[i + b];
    h ^= w;
    h *= 0x100000001b3ull;
    h ^= h >> 29;
  }
  return h;
}

// A journal as an earlier build wrote it, from one of this build and the file half changed: the
// new bytes of a sector are those the file holds where it no longer holds the old ones.
void rewriteAsVersion2(const std::string& jpath, const std::vector<char>& file) {
  std::vector<char> chars = bytesOf(jpath);
  std::vector<std::uint8_t> j(chars.begin(), chars.end());
  const auto get = [&](std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int b = n; b-- > 0;) v = v << 8 | j[at + static_cast<std::size_t>(b)];
    return v;
  };
  const auto put64 = [&](std::size_t at, std::uint64_t v) {
    for (int b = 0; b < 8; ++b)
      j[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  ASSERT_EQ(std::string(j.begin(), j.begin() + 16), "BRENIK-DIARIO-3\n");
  j[14] = '2';
  std::size_t pos = 16 + 8 + 8;
  pos += 4 + get(pos, 4);
  const std::uint64_t entries = get(pos, 4);
  pos += 4;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const std::uint64_t offset = get(pos, 8);
    const std::size_t length = get(pos + 8, 4);
    pos += 12 + length;
    for (std::size_t at = 0; at < length; at += 512, pos += 8) {
      const std::size_t n = std::min<std::size_t>(512, length - at);
      if (offset + at + n <= file.size())
        put64(pos, digestV2(reinterpret_cast<const std::uint8_t*>(file.data()) + offset + at, n));
    }
  }
  ASSERT_EQ(pos + 8, j.size());
  put64(pos, digestV2(j.data(), pos));
  std::ofstream(jpath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(j.data()), static_cast<std::streamsize>(j.size()));
}

// A change killed part way by an earlier build, whose journal has the version before this one's:
// the next opening still undoes it.
TEST(JetTransaction, AJournalOfTheVersionBeforeIsStillUndone) {
  SKIP_WITHOUT_FIXTURES();
  std::optional<Copy> c;
  std::vector<char> before;
  killedHalfway(c, before);
  ASSERT_TRUE(c);
  rewriteAsVersion2(journalPath(c->path), bytesOf(c->path));
  reopen(c->path);
  EXPECT_EQ(bytesOf(c->path), before);
  EXPECT_FALSE(fs::exists(journalPath(c->path)));
}

// A journal cut short while it was written: the file was not touched yet; the journal goes,
// and opening says so.
TEST(JetTransaction, AJournalCutShortIsRemovedAndSaid) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("emptyV2000.mdb");
  const auto before = bytesOf(c.path);
  std::ofstream(journalPath(c.path), std::ios::binary) << "BRENIK-DIARIO-2\n1234";
  const auto said = reopen(c.path);
  EXPECT_EQ(bytesOf(c.path), before);
  EXPECT_FALSE(fs::exists(journalPath(c.path)));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].text.find("diario incompleto"), std::string::npos) << said[0].text;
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
    SCOPED_TRACE("abierta en Access, con los nombres en mayúsculas de una carpeta de Windows");
    Copy c("emptyV2000.mdb");
    const std::string upper = (c.dir.path() / "T.MDB").string();
    fs::rename(c.path, upper);
    std::string entry(64, '\0');
    entry.replace(0, 7, "PC-CAJA");
    entry.replace(32, 5, "Admin");
    std::ofstream((c.dir.path() / "T.LDB").string(), std::ios::binary) << entry;
    refused(upper, "está abierta en Access (equipo 'PC-CAJA', usuario 'Admin'");
  }
  // The header past 0x18 is RC4-masked: flipping a stored bit flips the same bit of the value.
  const auto flipHeaderByte = [](const std::string& path, std::size_t at, std::uint8_t bits) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(static_cast<std::streamoff>(at));
    const auto b = static_cast<std::uint8_t>(f.get());
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(b ^ bits));
  };
  {
    SCOPED_TRACE("protegida con contraseña");
    Copy c("testV2000.mdb");
    flipHeaderByte(c.path, 0x42, 'A');  // a password of one letter
    refused(c.path, "está protegida con contraseña: se puede comparar, pero no modificar");
    Database db = Database::open(c.path);
    EXPECT_FALSE(db.rows(db.tableDef("Table1")).empty());  // read as ever
  }
  // A database key: the pages are encoded (Jet 4) or encrypted with a password (Access 2007 and
  // later), and are not read.
  const auto unread = [&](const char* file, const std::string& says) {
    SCOPED_TRACE(file);
    Copy c(file);
    flipHeaderByte(c.path, 0x3E, 0x5A);
    const auto before = bytesOf(c.path);
    try {
      Database::open(c.path);
      ADD_FAILURE() << "se abrió";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(says), std::string::npos) << f.description();
    }
    EXPECT_EQ(bytesOf(c.path), before);
  };
  unread("testV2000.mdb", "está codificada");
  if (!test::accdbFixtures().empty())  // else left out, and said at the end
    unread("testV2010.accdb", "está cifrada con una contraseña");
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
  if (test::accdbFixtures().empty())
    GTEST_SKIP() << "no está la carpeta de archivos .accdb: su caso no se ha probado";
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
