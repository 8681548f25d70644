#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/access/Pager.h"

namespace brenik::jet {

// What the structure checker gathers while it walks a database: what it found wrong, and which
// structure uses each page.
class CheckContext {
 public:
  explicit CheckContext(Pager& pager) : pager_(pager) {}

  Pager& pager() { return pager_; }
  const Format& format() const { return pager_.format(); }

  void report(const std::string& finding);
  // Runs one step of the walk; a failure of the reader (a damaged structure) becomes a finding
  // that starts with `where`. False when the step failed.
  bool attempt(const std::string& where, const std::function<void()>& step);

  // `owner` uses `page`. Owners of the same name may share a page (the usage maps of several
  // tables live on one page); a page that two different owners use is reported.
  void claim(std::uint32_t page, const std::string& owner);
  const std::map<std::uint32_t, std::string>& owners() const { return owners_; }

  std::vector<std::string> findings() const;
  std::size_t problems() const { return findings_.size() + dropped_; }
  // What could not be checked; not a finding.
  void note(const std::string& text) { notes_.push_back(text); }
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  static constexpr std::size_t kMaxFindings = 1000;

  Pager& pager_;
  std::vector<std::string> findings_;
  std::vector<std::string> notes_;
  std::size_t dropped_ = 0;
  std::map<std::uint32_t, std::string> owners_;
};

}  // namespace brenik::jet
