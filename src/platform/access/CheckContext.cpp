#include "platform/access/CheckContext.h"

#include "util/Failure.h"

namespace brenik::jet {

void CheckContext::report(const std::string& finding) {
  // A badly damaged file could give one finding per row; the first ones say enough.
  if (findings_.size() < kMaxFindings)
    findings_.push_back(finding);
  else
    ++dropped_;
}

bool CheckContext::attempt(const std::string& where, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Failure& f) {
    report(where + ": " + f.description());
    return false;
  }
}

void CheckContext::claim(std::uint32_t page, const std::string& owner) {
  if (page >= pager_.pageCount()) {
    report("página " + std::to_string(page) + ": la usa " + owner + ", pero está fuera del archivo");
    return;
  }
  const auto [it, fresh] = owners_.emplace(page, owner);
  if (!fresh && it->second != owner)
    report("página " + std::to_string(page) + ": la usan a la vez " + it->second + " y " + owner);
}

std::vector<std::string> CheckContext::findings() const {
  std::vector<std::string> out = findings_;
  if (dropped_ > 0) out.push_back("... y " + std::to_string(dropped_) + " problemas más");
  return out;
}

}  // namespace brenik::jet
