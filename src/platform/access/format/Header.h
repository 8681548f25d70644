#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/access/format/Format.h"

namespace brenik::jet {

// The release that wrote the file, byte 0x14 of page 0. Access 2007 and later (.accdb files,
// "Standard ACE DB") keep the pages of Jet 4.
enum class Release : std::uint8_t {
  Jet3 = 0,
  Jet4 = 1,
  Ace12 = 2,  // Access 2007
  Ace14 = 3,  // Access 2010
  Ace15 = 4,  // Access 2013
  Ace16 = 5,  // Access 2016
  Ace17 = 6,  // Access 2019
};

// What page 0 says about the database.
struct Header {
  Version version = Version::Jet4;  // the page layout
  Release release = Release::Jet4;
  std::string engine;             // "Standard Jet DB" or "Standard ACE DB"
  std::uint16_t codePage = 0;     // default code page of the text
  std::uint32_t databaseKey = 0;  // non-zero when the database is encoded
  std::uint32_t sortOrder = 0;    // default collating order (1033 General)
  std::uint8_t sortVersion = 0;   // of the order: General is 0 up to Access 2007, 1 from 2010
  double created = 0;             // creation date (Jet 4 only), OLE automation date
  bool password = false;          // a database password is set

  bool accdb() const { return release >= Release::Ace12; }
};

// How many bytes of page 0 decodeHeader needs at most.
constexpr std::size_t kHeaderBytes = 0x18 + 128;

// Decodes the start of page 0 (at least 0x18 bytes, up to kHeaderBytes). A file that is not a
// Jet 3, Jet 4 or ACE database fails; `name` is how the file is named in that description.
Header decodeHeader(const std::uint8_t* data, std::size_t size, const std::string& name);

}  // namespace brenik::jet
