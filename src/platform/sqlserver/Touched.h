#pragma once

#include <string>

#include "platform/Session.h"

namespace brenik::sqlserver {

// Which tables a statement changes, so that only they are read again: the table of a
// CREATE/ALTER/DROP TABLE and of a CREATE/DROP INDEX. Anything else (several statements, a
// view, a procedure, a rename) may change anything: the whole catalog is read again.
platform::SchemaChange touchedBy(const std::string& sql);

}  // namespace brenik::sqlserver
