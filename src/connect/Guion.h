#pragma once

#include <memory>
#include <string>

#include "platform/Connection.h"
#include "platform/Script.h"

namespace brenik {

// A dry run of the target: the changes a run would make are written, in the target's own
// language, instead of made.
class Guion {
 public:
  // `kind` is the target's kind, "Access" or "SQL Server".
  explicit Guion(const std::string& kind);

  // Every later opening of `cn` is a dry run into this script.
  void attach(platform::Connection& cn) const;
  // The script file's text, lines ending with "\n".
  std::string text() const;
  const platform::Script& script() const { return *script_; }

 private:
  bool access_;
  std::shared_ptr<platform::Script> script_;
  std::shared_ptr<const platform::Statements> statements_;
};

}  // namespace brenik
