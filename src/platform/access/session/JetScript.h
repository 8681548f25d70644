#pragma once

#include <memory>

#include "platform/Catalog.h"
#include "platform/Script.h"

namespace brenik::access {

// Jet SQL for the changes a run makes through the catalog of an Access database. Jet has no
// statement for a column's default or zero-length rule outside ANSI mode, so those are
// written in forms of our own (see the README): ALTER TABLE t ALTER COLUMN c SET DEFAULT expr
// | DROP DEFAULT | SET ALLOW ZERO LENGTH | DROP ALLOW ZERO LENGTH | SET NOT NULL | DROP NOT NULL.
std::shared_ptr<const platform::Statements> jetStatements();

// Refuses a field of a kind this program does not make in an Access file (attachments and
// multi-valued fields, Large Number), saying which and why: for the run and its script alike.
void refuseKindNotMade(const platform::Column& column);
// Refuses to make a table that is a link to another database's table.
void refuseLinkNotMade(const platform::Table& table);

}  // namespace brenik::access
