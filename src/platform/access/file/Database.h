#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/access/check/Checker.h"
#include "platform/access/format/Errors.h"  // kJetFailure, the number of every failure
#include "platform/access/format/Header.h"
#include "platform/access/read/Catalog.h"
#include "platform/access/read/Rows.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/write/Transaction.h"
#include "util/Notice.h"

namespace brenik::jet {

// A Jet 3 or Jet 4 database opened for reading. Every failure is a brenik::Failure whose
// description says what is wrong and where; a damaged file never crashes or hangs the reader.
class Database {
 public:
  // Reads pages from the file as they are needed. `notice` hears what the user should know: a
  // change an interrupted run left half made and that opening undid, the backup a first change
  // makes.
  static Database open(const std::string& path, NoticeSink notice = {});
  // Reads from memory; `name` is how descriptions name it.
  static Database openBuffer(std::vector<std::uint8_t> bytes, const std::string& name = "memoria");

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  ~Database();

  const Header& header() const;
  const Format& format() const;
  std::uint32_t pageCount() const;
  // Pages read from the source so far (cache hits not counted).
  std::uint64_t pagesRead() const;
  // The pages themselves, for the structure checker.
  Pager& pager();

  // The rows MSysObjects' definition counts: the catalog's size before it is read.
  std::uint32_t catalogRowCount();
  // Every MSysObjects row, tables and queries with their properties; read once.
  const std::vector<CatalogObject>& objects();
  // The catalog object named so (letter case ignored), or null.
  const CatalogObject* findObject(const std::string& name, int kind = objtype::kTable);

  TableDef tableDef(std::uint32_t page);
  // Fails with a description when there is no such table.
  TableDef tableDef(const std::string& name);

  // The rows of MSysRelationships (none when the table is absent).
  std::vector<Relationship> relationships();

  void scan(const TableDef& table, const std::function<bool(const Row&)>& visit);
  std::vector<Row> rows(const TableDef& table);

  // Makes one change: `make` reads and changes pages through the transaction, and either all
  // of what it did reaches the file or, when it fails (or the file cannot be written), none.
  // The first change to a file checks its whole structure once, that it can be changed, and
  // backs it up (see FileGuard). A change is refused when damage lies in what it reads or writes
  // (see damageInTheWay): the table it changes (empty: any), the catalog, the file's map of
  // pages; damage elsewhere is said once through the notice.
  // Jet 3 databases are never changed. With `keep` false
  // the change is made in memory only and then dropped: the file is not touched.
  void change(const std::string& table, const std::function<void(Transaction&)>& make,
              bool keep = true);
  void change(const std::function<void(Transaction&)>& make, bool keep = true) {
    change({}, make, keep);
  }
  // Where to say what the user should know of a change (the backup it made, damage elsewhere).
  void setNotice(NoticeSink notice);

 private:
  struct Impl;
  explicit Database(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The structure check of the whole file (checkStructure), as a change makes it before the first
// change and --comprobar shows it.
CheckReport checkDatabase(Database& db);

}  // namespace brenik::jet
