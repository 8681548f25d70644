#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/access/Format.h"

namespace brenik::jet {

// What page 0 says about the database.
struct Header {
  Version version = Version::Jet4;
  std::string engine;             // "Standard Jet DB"
  std::uint16_t codePage = 0;     // default code page of the text
  std::uint32_t databaseKey = 0;  // non-zero when the database is encoded
  std::uint32_t sortOrder = 0;    // default collating order
  double created = 0;             // creation date (Jet 4 only), OLE automation date
};

// How many bytes of page 0 decodeHeader needs at most.
constexpr std::size_t kHeaderBytes = 0x18 + 128;

// Decodes the start of page 0 (at least 0x18 bytes, up to kHeaderBytes). A file that is not a
// Jet 3 or Jet 4 database fails; `name` is how the file is named in that description.
Header decodeHeader(const std::uint8_t* data, std::size_t size, const std::string& name);

}  // namespace brenik::jet
