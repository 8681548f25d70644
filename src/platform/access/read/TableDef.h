#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

// Column types as the table definition stores them.
enum class ColumnType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Money = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
};

// A decimal as Jet 4 keeps it: a sign byte and a 128-bit magnitude.
constexpr std::uint16_t kNumericBytes = 17;

// Column types of Access 2007 and later, which only the reader knows (the writer's switches
// over ColumnType stay as they are).
namespace acetype {
// Attachments, multi-valued fields, version history: a key into a hidden table.
constexpr std::uint8_t kComplex = 0x12;
constexpr std::uint8_t kBigInt = 0x13;   // Large Number (Access 2016)
constexpr std::uint8_t kExtDate = 0x14;  // Date/Time Extended (Access 2019): ExtendedDate.h
}  // namespace acetype

// Column flag bits.
namespace colflag {
constexpr std::uint8_t kFixed = 0x01;
// Set on practically every column, Required ones included: whether a column accepts nulls
// is the "Required" property, not this bit.
constexpr std::uint8_t kUpdatable = 0x02;
constexpr std::uint8_t kAutoLong = 0x04;
constexpr std::uint8_t kReplication = 0x10;
constexpr std::uint8_t kAutoGuid = 0x40;
constexpr std::uint8_t kHyperlink = 0x80;
}  // namespace colflag

struct Column {
  std::string name;
  std::uint8_t type = 0;       // a ColumnType value, or an unknown code kept as is
  std::uint16_t number = 0;    // position in the row's null mask; deleted columns leave gaps
  std::uint16_t varIndex = 0;  // entry in the row's variable-offset table
  std::uint16_t fixedOffset = 0;
  std::uint16_t length = 0;  // bytes; 0 for memo and OLE
  std::uint8_t flags = 0;
  std::uint8_t precision = 0;  // numeric only
  std::uint8_t scale = 0;      // numeric only
  std::uint16_t misc = 0;      // text: sort order (Jet 4) or code page (Jet 3)
  std::uint8_t sortVersion = 0;  // text, Jet 4 layout: 0 for Access 2000-2007, 1 from 2010
  bool compressedUnicode = false;
  bool calculated = false;  // Access 2010 and later: an expression's result, stored wrapped
  // Calculated columns: the type of the expression's value (the ResultType property), which
  // the stored type does not always match; 0 when unknown.
  std::uint8_t resultType = 0;

  ColumnType kind() const { return static_cast<ColumnType>(type); }
  // The type of the values the column gives: the stored type, or a calculated column's result.
  std::uint8_t valueType() const { return calculated && resultType ? resultType : type; }
  ColumnType valueKind() const { return static_cast<ColumnType>(valueType()); }
  // Bytes of a value: the stored length, less the wrapper of a calculated value.
  std::uint16_t valueLength() const {
    return calculated && length >= kCalculatedWrapper ? length - kCalculatedWrapper : length;
  }
  static constexpr std::uint16_t kCalculatedWrapper = 23;
  bool fixed() const { return flags & colflag::kFixed; }
  bool updatable() const { return flags & colflag::kUpdatable; }
  bool autoNumber() const { return flags & colflag::kAutoLong; }
  bool autoGuid() const { return flags & colflag::kAutoGuid; }
  bool hyperlink() const { return flags & colflag::kHyperlink; }
  bool isLongValue() const { return type == 0x0B || type == 0x0C; }
};

// Index flag bits.
namespace idxflag {
constexpr std::uint8_t kUnique = 0x01;
constexpr std::uint8_t kIgnoreNulls = 0x02;
constexpr std::uint8_t kRequired = 0x08;
}  // namespace idxflag

struct IndexColumn {
  std::uint16_t number = 0;  // Column::number
  std::string name;
  bool ascending = true;
};

// The physical index: the key columns and the index tree.
struct RealIndex {
  std::vector<IndexColumn> columns;
  std::uint32_t usageMap = 0;  // row pointer of the map of the tree's pages
  std::uint32_t firstPage = 0;  // the root of the tree
  std::uint8_t flags = 0;
};

// A named index as Access shows it; several can share one real index.
struct Index {
  std::string name;
  std::uint32_t number = 0;
  std::uint32_t realIndex = 0;
  std::vector<IndexColumn> columns;  // in key order
  std::uint8_t flags = 0;            // of the real index
  std::uint8_t kind = 0;             // 1 primary key, 2 foreign key (relation), else 0
  // Foreign-key indexes only.
  std::uint8_t relatedTableType = 0;
  std::int32_t relatedIndex = -1;
  std::uint32_t relatedTablePage = 0;
  bool cascadeUpdates = false;
  bool cascadeDeletes = false;

  bool primaryKey() const { return kind == 1; }
  bool foreignKey() const { return kind == 2; }
  bool unique() const { return flags & idxflag::kUnique; }
  bool ignoreNulls() const { return flags & idxflag::kIgnoreNulls; }
  bool required() const { return flags & idxflag::kRequired; }
};

struct TableDef {
  std::uint32_t page = 0;            // first page of the definition
  std::vector<std::uint32_t> pages;  // the whole chain
  std::uint8_t tableType = 0;        // 0x4E user, 0x53 system
  std::uint32_t rowCount = 0;
  std::uint32_t nextAutoNumber = 0;
  std::uint16_t maxColumns = 0;  // counts deleted columns too
  std::uint16_t varColumns = 0;
  std::vector<Column> columns;  // in definition order (by Column::number)
  std::vector<RealIndex> realIndexes;
  std::vector<Index> indexes;
  std::uint32_t usageMap = 0;  // row pointer (page << 8 | row) of the owned-pages map
  std::uint32_t freeMap = 0;

  // Position in `columns` of the column named so (letter case ignored), or -1.
  int findColumn(const std::string& name) const;
};

// Reads the definition starting at `page`, following its chain of pages.
TableDef readTableDef(Pager& pager, std::uint32_t page);

}  // namespace brenik::jet
