#pragma once

#include <optional>
#include <string>

#include "platform/access/read/TableDef.h"
#include "platform/access/write/TableDefImage.h"
#include "util/Value.h"

namespace brenik::jet {

// A value made into what a column of `column`'s type holds, for a change of the column's type
// or size. Fails with a description that names the value when it does not fit (out of range,
// decimals a whole-number type would lose, text longer than the column, text that is not a
// number or a date) or when there is no conversion between the two types.
Value convertFor(const Column& column, const Value& value);

// The bytes a row stores for a value of the column (a value convertFor has made). Not for
// booleans, which live in the null mask, nor for memo and OLE, which are long values.
ByteString encodeCell(const Column& column, const Value& value);
// The same into `out`, whose room a caller that encodes row after row keeps.
void encodeCellInto(const Column& column, const Value& value, ByteString& out);

// A decimal's 17 stored bytes as exact text ("-12.50" at scale 2): a double would lose the
// digits past its fifteenth.
std::string numericText(const Bytes& data, std::uint8_t scale);

// The bytes of a memo or OLE value before they become a long value.
ByteString longValueBytes(const Column& column, const Value& value);

// The date of a literal of Jet's SQL between # signs, "m/d/yyyy[ hh:mm[:ss]]" or
// "yyyy-mm-dd[ hh:mm:ss]", as an OLE automation date; nothing when it is not one.
std::optional<double> sqlDate(const std::string& text);

// The name the data-definition language gives the column's type, for messages.
std::string typeName(const Column& column);

}  // namespace brenik::jet
