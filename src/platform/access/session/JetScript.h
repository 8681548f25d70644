#pragma once

#include <memory>

#include "platform/Script.h"

namespace brenik::access {

// Jet SQL for the changes a run makes through the catalog of an Access database. Jet has no
// statement for a column's default or zero-length rule outside ANSI mode, so those are
// written in forms of our own (see the README): ALTER TABLE t ALTER COLUMN c SET DEFAULT expr
// | DROP DEFAULT | SET ALLOW ZERO LENGTH | DROP ALLOW ZERO LENGTH | SET NOT NULL | DROP NOT NULL.
std::shared_ptr<const platform::Statements> jetStatements();

}  // namespace brenik::access
