#pragma once

#include <memory>

#include "platform/Script.h"
#include "platform/Session.h"
#include "platform/memory/Database.h"

namespace brenik::memory {

// The session of a dry run over `target` (which refuses changes): the run reads the target's
// schema from a copy in memory that takes each change as the target would, so that later
// steps see it, and every change goes into `script` as `statements` writes it. Queries and
// rows are read from the target itself.
std::shared_ptr<platform::Session> dryRun(std::shared_ptr<platform::Session> target,
                                          Dialect dialect,
                                          std::shared_ptr<platform::Script> script,
                                          std::shared_ptr<const platform::Statements> statements);

}  // namespace brenik::memory
