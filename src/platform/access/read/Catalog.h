#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/read/Properties.h"
#include "platform/access/read/TableDef.h"

namespace brenik::jet {

// MSysObjects Type values. Access's own objects (forms, reports, macros, modules, ...) are
// stored with the top bit of the 16-bit number set, so they read as negative numbers and
// never match these.
namespace objtype {
constexpr int kTable = 1;
constexpr int kLinkedOdbc = 4;
constexpr int kQuery = 5;
constexpr int kLinkedTable = 6;
constexpr int kRelationship = 8;
}  // namespace objtype

// MSysObjects Flags bits.
namespace objflag {
constexpr std::uint32_t kSystem = 0x80000000u;  // engine system tables (MSysObjects, ...)
constexpr std::uint32_t kAccessSystem = 0x2u;   // system objects Access itself keeps
constexpr std::uint32_t kHidden = 0x8u;
constexpr std::uint32_t kQueryKindMask = 0xF0u;  // for queries: 0 select, 0x10 crosstab, ...
}  // namespace objflag

// One row of MSysObjects.
// The first page of MSysObjects' definition, in every Jet file.
constexpr std::uint32_t kCatalogPage = 2;

struct CatalogObject {
  std::int32_t id = 0;
  std::int32_t parentId = 0;
  std::string name;
  int type = 0;  // as stored, a signed 16-bit number
  std::uint32_t flags = 0;
  Properties properties;  // LvProp, read for tables, linked tables and queries

  // For tables, the first page of the definition.
  std::uint32_t tablePage() const { return static_cast<std::uint32_t>(id) & 0x00FFFFFFu; }
  bool isTable() const { return type == objtype::kTable; }
  bool isLinked() const {
    return type == objtype::kLinkedTable || type == objtype::kLinkedOdbc;
  }
  bool isQuery() const { return type == objtype::kQuery; }
  bool isSystem() const { return flags & (objflag::kSystem | objflag::kAccessSystem); }
  bool isHidden() const { return flags & objflag::kHidden; }
  std::uint32_t queryKind() const { return flags & objflag::kQueryKindMask; }
  bool isSelectQuery() const { return isQuery() && queryKind() == 0; }
};

// MSysRelationships grbit bits.
namespace relflag {
constexpr std::uint32_t kUnique = 0x1;       // one to one
constexpr std::uint32_t kNoIntegrity = 0x2;  // not enforced
constexpr std::uint32_t kInherited = 0x4;    // from a linked database
constexpr std::uint32_t kCascadeUpdates = 0x100;
constexpr std::uint32_t kCascadeDeletes = 0x1000;
constexpr std::uint32_t kLeftJoin = 0x1000000;
constexpr std::uint32_t kRightJoin = 0x2000000;
}  // namespace relflag

// One row of MSysRelationships: one column pair of a relation.
struct Relationship {
  std::string name;              // szRelationship
  std::string table;             // szObject: the referencing (foreign key) table
  std::string column;            // szColumn
  std::string referencedTable;   // szReferencedObject
  std::string referencedColumn;  // szReferencedColumn
  std::int32_t columnIndex = 0;  // icolumn: position of this pair in the relation
  std::int32_t columnCount = 0;  // ccolumn
  std::uint32_t grbit = 0;

  bool enforced() const { return !(grbit & relflag::kNoIntegrity); }
  bool cascadeUpdates() const { return grbit & relflag::kCascadeUpdates; }
  bool cascadeDeletes() const { return grbit & relflag::kCascadeDeletes; }
};

// A calculated column's values have the type its ResultType property names (Access 2010 and
// later): sets Column::resultType of the calculated columns of `table`, the definition of `o`.
void applyResultTypes(TableDef& table, const CatalogObject& o);

// The ADO type number the Jet (or, for Access 2007 and later, ACE) OLE DB provider reports for
// a column; a calculated column reports the type of its result.
int adoType(const Column& column);

}  // namespace brenik::jet
