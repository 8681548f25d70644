#pragma once

#include <optional>
#include <string>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// What a new column, or a column's new type, is to be.
struct ColumnSpec {
  ColumnType type = ColumnType::Text;
  std::uint16_t size = 0;    // characters of text, bytes of binary; unused for other types
  bool fixedLength = false;  // fixed-length text or binary
  bool autoNumber = false;   // long integers only
  std::uint8_t precision = 18;  // decimal only: digits in all, 1 to 28
  std::uint8_t scale = 0;       // decimal only: digits after the point, up to the precision
};

// The properties a new column is given; those left unset are not written.
struct ColumnProperties {
  std::optional<bool> required;
  std::optional<std::string> defaultValue;
  bool allowZeroLength = false;  // a column without the property reads as false
};

class PropertyBlob;
// Writes a new column's properties into its table's property list.
void setNewColumnProperties(PropertyBlob& blob, const std::string& column,
                            const ColumnProperties& properties);

// Changes to a table of a Jet 4 file, each one whole or not at all (see Database::change), made
// the way Access makes them. Each refuses, with a description like the database's own and
// nothing changed, what the database would refuse or what would lose data.

// Only the definition and the properties change; existing rows read the new column as null.
// The rows are written again only where they must be: the first variable column of a table
// (its rows have no table of variable offsets yet), and the fills below.
// An AutoNumber column, or a required one with a default, is filled in on existing rows; a
// required one without a default cannot be added to a table with rows.
void addColumn(Database& db, const std::string& table, const std::string& column,
               const ColumnSpec& spec, const ColumnProperties& properties);

// Refused while an index or a relation uses the column. Rows keep their bytes.
void dropColumn(Database& db, const std::string& table, const std::string& column);

// A new type or size converts every row and rebuilds the indexes that hold the column; refused
// when a value does not fit, when `notNull` is asked for a column that holds nulls, when a
// relation depends on the type, or when an index could not take the new values (a key this
// program cannot compute, a unique index that would hold a value twice).
void alterColumn(Database& db, const std::string& table, const std::string& column,
                 const ColumnSpec& spec, bool notNull);

// The refusals alterColumn gives for what the rows hold (a null where NOT NULL is asked, a value
// the new type or size cannot take), read without a transaction: a dry run's. Says nothing of a
// table or field that is not there.
void refuseRowsNotKept(Database& db, const std::string& table, const std::string& column,
                       const ColumnSpec& spec, bool notNull);

// Jet's property names: "DefaultValue" (text; an empty or null value removes it),
// "AllowZeroLength" and "Required" (booleans).
void setColumnProperty(Database& db, const std::string& table, const std::string& column,
                       const std::string& property, const Value& value);

}  // namespace brenik::jet
