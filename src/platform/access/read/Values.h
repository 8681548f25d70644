#pragma once

#include <cstdint>

#include "platform/access/pages/Pager.h"
#include "platform/access/read/TableDef.h"
#include "util/Value.h"

namespace brenik::jet {

// Decodes the stored bytes of one field of Jet type `type`. Memo and OLE fields are long-value
// headers read through `pager`; pass null to read them as the bytes themselves (property
// blobs store them so). `scale` applies to numeric (decimal) fields. Booleans are not stored
// in the field (the null mask holds them) except in property blobs, where they are one byte.
Value decodeValue(std::uint8_t type, const Bytes& data, bool unicode, std::uint8_t scale,
                  Pager* pager);

// The value of a calculated column (Access 2010 and later), of the column's result type: the
// stored bytes wrap it (16 bytes Access keeps to itself, its length in 4, the value); a memo
// result is a long value that holds the wrapper.
Value decodeCalculated(const Column& column, const Bytes& data, bool unicode, Pager& pager);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from the 16 stored bytes.
std::string guidText(const std::uint8_t* bytes);

}  // namespace brenik::jet
