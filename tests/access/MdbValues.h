#pragma once

// How mdbtools writes what our reader reads: type names of mdb-schema, values of mdb-export.

#include <string>
#include <vector>

#include "platform/access/read/Rows.h"

namespace brenik::jet::test {

// The type name mdb-schema's access backend writes for a column.
std::string accessTypeName(const Column& c);
bool isTrue(const Value& v);
// Upper-case hex of a binary or text value; with `upToZero`, only the bytes before a zero.
std::string hex(const Value& v, bool upToZero);
// An OLE date as mdb-export -T '%Y-%m-%d %H:%M:%S' writes it (seconds rounded).
std::string dateText(double ole);
// mdbtools writes GUIDs without the hyphen between the fourth and fifth groups.
std::string mdbtoolsGuid(std::string g);
// How mdb-schema's access backend writes a column's stored DefaultValue: a quoted text between
// single quotes (with ' doubled, control characters in octal), "Yes" and "No" as TRUE and
// FALSE, date() in any case as Date().
std::string mdbSchemaDefault(const std::string& stored);
// Whether one value reads as mdb-export's text for it.
bool sameField(const Column& c, const Value& ours, const std::string& theirs);
// The cells `skip` marks are not compared.
bool sameRow(const TableDef& t, const Row& ours, const std::vector<std::string>& theirs,
             const std::vector<bool>& skip = {});
// A row for a failure message.
std::string describe(const Row& row);

}  // namespace brenik::jet::test
