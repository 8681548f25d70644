#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

// A structure that uses pages: what it is, and the table it belongs to.
struct PageOwner {
  std::string what;          // "los datos", "el índice 'Nombre'", ...
  std::string table;         // empty: the file's own structures (its header, its global map)
  bool map = false;          // a usage map: the maps of several tables share pages
  std::string text() const;  // "los datos de la tabla 'Clientes'"
};

// What the structure checker gathers while it walks a database: what it found wrong and where,
// what is not damage but worth saying, and which structure uses each page.
class CheckContext {
 public:
  CheckContext(Pager& pager, bool accdb) : pager_(pager), accdb_(accdb) {}

  Pager& pager() { return pager_; }
  const Format& format() const { return pager_.format(); }
  // Access 2007 and later: column types and habits of their own.
  bool accdb() const { return accdb_; }

  // The table the walk is in (by its catalog name): findings lie in it. Empty: in the file's own
  // structures.
  void within(const std::string& table) { table_ = table; }

  void report(const std::string& finding);
  // A finding that names a page past the end of the file: a change's new pages would land
  // there, so it stands in the way of every change, whatever table it lies in.
  void reportOutside(const std::string& finding);
  // Runs one step of the walk; a failure of the reader (a damaged structure) becomes a finding
  // that starts with `where`. False when the step failed.
  bool attempt(const std::string& where, const std::function<void()>& step);

  // `owner` uses `page`. A page that two owners use is reported, in both their tables, unless
  // both are usage maps.
  void claim(std::uint32_t page, const PageOwner& owner);
  const std::map<std::uint32_t, PageOwner>& owners() const { return owners_; }

  std::vector<std::string> findings() const;
  std::size_t problems() const { return findings_.size() + dropped_; }
  // Where findings lie, each place with its first finding: a table, or "" for the file's own
  // structures.
  const std::map<std::string, std::string>& damaged() const { return damaged_; }

  // Not damage: what Access leaves behind and reads past, and what could not be checked.
  void note(const std::string& text) { notes_.push_back(text); }
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  static constexpr std::size_t kMaxFindings = 1000;

  // A finding lies in these tables (empty names: the file's own structures).
  void record(const std::string& finding, std::initializer_list<std::string> tables);

  Pager& pager_;
  bool accdb_;
  std::string table_;
  std::vector<std::string> findings_;
  std::vector<std::string> notes_;
  std::size_t dropped_ = 0;
  std::map<std::string, std::string> damaged_;
  std::map<std::uint32_t, PageOwner> owners_;
};

}  // namespace brenik::jet
