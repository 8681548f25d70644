#include "connect/Guion.h"

#include "platform/access/session/JetScript.h"
#include "platform/memory/DryRun.h"
#include "platform/sqlserver/TSqlScript.h"

namespace brenik {

Guion::Guion(const std::string& kind)
    : access_(kind == "Access"),
      script_(std::make_shared<platform::Script>()),
      statements_(access_ ? access::jetStatements() : sqlserver::tsqlStatements()) {}

void Guion::attach(platform::Connection& cn) const {
  const auto dialect = access_ ? memory::Dialect::Access : memory::Dialect::SqlServer;
  cn.DryRun = [dialect, script = script_, statements = statements_](auto session) {
    return memory::dryRun(std::move(session), dialect, script, statements);
  };
}

std::string Guion::text() const { return statements_->text(*script_); }

}  // namespace brenik
