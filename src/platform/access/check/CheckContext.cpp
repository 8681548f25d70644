#include "platform/access/check/CheckContext.h"

#include "platform/access/format/Errors.h"
#include "util/Failure.h"

namespace brenik::jet {

std::string PageOwner::text() const {
  return table.empty() ? what : what + " de la tabla '" + table + "'";
}

void CheckContext::record(const std::string& finding, std::initializer_list<std::string> tables) {
  for (const std::string& t : tables) damaged_.emplace(t, finding);
  // A badly damaged file could give one finding per row; the first ones say enough.
  if (findings_.size() < kMaxFindings)
    findings_.push_back(finding);
  else
    ++dropped_;
}

void CheckContext::report(const std::string& finding) {
  if (finding.find(kOutsideFile) != std::string::npos)
    reportOutside(finding);
  else
    record(finding, {table_});
}

void CheckContext::reportOutside(const std::string& finding) { record(finding, {table_, ""}); }

bool CheckContext::attempt(const std::string& where, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Failure& f) {
    report(where + ": " + f.description());
    return false;
  }
}

void CheckContext::claim(std::uint32_t page, const PageOwner& owner) {
  if (page >= pager_.pageCount()) {
    record("página " + std::to_string(page) + ": la usa " + owner.text() + ", pero está " +
               kOutsideFile,
           {table_, owner.table, ""});
    return;
  }
  const auto [it, fresh] = owners_.emplace(page, owner);
  const PageOwner& first = it->second;
  if (fresh || (first.map && owner.map) || (first.what == owner.what && first.table == owner.table))
    return;
  record("página " + std::to_string(page) + ": la usan a la vez " + first.text() + " y " +
             owner.text(),
         {table_, first.table, owner.table});
}

std::vector<std::string> CheckContext::findings() const {
  std::vector<std::string> out = findings_;
  if (dropped_ > 0) out.push_back("... y " + std::to_string(dropped_) + " problemas más");
  return out;
}

}  // namespace brenik::jet
