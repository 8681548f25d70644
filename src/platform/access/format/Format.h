#pragma once

#include <cstdint>

namespace brenik::jet {

enum class Version { Jet3, Jet4 };

// Everything that differs between Jet 3 and Jet 4 pages, chosen once when a file is opened.
// Offsets are from the start of the structure named by the prefix.
struct Format {
  Version version;
  std::uint32_t pageSize;
  std::uint16_t headerKeyLength;  // bytes of page 0 under the fixed RC4 key, from 0x18

  // Data and long-value pages: row count, then the row offset table.
  std::uint16_t dataRowCount;
  std::uint16_t dataRowTable;

  // Table definition block (after concatenating the pages of the chain).
  std::uint16_t tdefRowCount;
  std::uint16_t tdefAutoNumber;
  std::uint16_t tdefTableType;
  std::uint16_t tdefMaxColumns;
  std::uint16_t tdefVarColumns;
  std::uint16_t tdefColumnCount;
  std::uint16_t tdefIndexCount;
  std::uint16_t tdefRealIndexCount;
  std::uint16_t tdefUsageMap;
  std::uint16_t tdefFreeMap;
  std::uint16_t tdefBlockEnd;
  std::uint16_t realIndexCountEntry;  // per real index, between the block and the columns

  // Column entry.
  std::uint16_t columnEntry;
  std::uint16_t colNumber;
  std::uint16_t colVarIndex;
  std::uint16_t colRowNumber;
  std::uint16_t colMisc;  // text: sort order / code page; numeric: scale, precision
  std::uint16_t colScale;
  std::uint16_t colPrecision;
  std::uint16_t colFlags;
  std::uint16_t colFixedOffset;
  std::uint16_t colLength;

  // Real index entry (column list) and logical index entry.
  std::uint16_t realIndexEntry;
  std::uint16_t realIndexColumns;  // where the ten (column, order) pairs start
  std::uint16_t realIndexFirstPage;
  std::uint16_t realIndexFlags;
  std::uint16_t logicalIndexEntry;
  std::uint16_t logicalIndexStart;  // skips an unknown leading field in Jet 4

  std::uint8_t nameLengthBytes;  // before each column and index name
  std::uint8_t rowCountBytes;    // column count at the start of a row, var offsets
  bool unicode;                  // names and text as UCS-2 (Jet 4) or a code page (Jet 3)
};

const Format& formatFor(Version version);

}  // namespace brenik::jet
