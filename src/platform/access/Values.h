#pragma once

#include <cstdint>

#include "platform/access/Pager.h"
#include "util/Value.h"

namespace brenik::jet {

// Decodes the stored bytes of one field of Jet type `type`. Memo and OLE fields are long-value
// headers read through `pager`; pass null to read them as the bytes themselves (property
// blobs store them so). `scale` applies to numeric (decimal) fields. Booleans are not stored
// in the field (the null mask holds them) except in property blobs, where they are one byte.
Value decodeValue(std::uint8_t type, const Bytes& data, bool unicode, std::uint8_t scale,
                  Pager* pager);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from the 16 stored bytes.
std::string guidText(const std::uint8_t* bytes);

}  // namespace brenik::jet
