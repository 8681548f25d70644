/*
 * Checks and shapes the values an INSERT or UPDATE writes, reading field and table properties from
 * the table's catalog object: which columns are named, whether validation rules exist, how each
 * value is stored under Required and AllowZeroLength, and whether an index that disallows nulls
 * would hold one.
 */
#include "platform/access/changes/RowRules.h"

#include "platform/access/format/Errors.h"
#include "platform/access/write/CellCodec.h"

namespace brenik::jet {

namespace {

// Memo fields count as text for the zero-length check.
bool isText(const Column& c) { return c.kind() == ColumnType::Text || c.kind() == ColumnType::Memo; }

// A property counts only when it has a value, neither empty nor null.
bool isSet(const Value& v) { return !v.isEmpty() && !v.isNull(); }

}  // namespace

std::vector<std::pair<std::size_t, Value>> placedValues(
    const EditedTable& target, const std::vector<std::pair<std::string, Value>>& values) {
  std::vector<std::pair<std::size_t, Value>> out;
  for (const auto& [name, v] : values) {
    const Column& c = requireColumn(target, name);
    // requireColumn gives a column of target.def.columns, so its offset from the start is its
    // place in the row.
    const auto at = static_cast<std::size_t>(&c - target.def.columns.data());
    // Each place is checked against those already taken, so two names that resolve to one column
    // are refused.
    for (const auto& [other, unused] : out)
      if (other == at) refuse(kJetCommand, "El campo '" + c.name + "' está dos veces.");
    out.emplace_back(at, v);
  }
  return out;
}

void refuseValidationRules(const EditedTable& target, const char* outcome) {
  const Properties& props = target.object->properties;
  // A rule counts when set with non-empty text; the empty target name holds the table's own rule,
  // checked alongside every column's.
  const auto hasRule = [&](const std::string& of) { return isSet(props.value(of, "ValidationRule")) &&
                                                           !props.value(of, "ValidationRule").text().empty(); };
  bool rules = hasRule("");
  for (const Column& c : target.def.columns) rules = rules || hasRule(c.name);
  if (rules)
    refuse(kJetCommand, "La tabla '" + target.object->name + "' tiene reglas de validación, que "
                            "este programa no evalúa: " + outcome + ".");
}

Value storedValue(const EditedTable& target, const Column& c, const Value& v) {
  const Properties& props = target.object->properties;
  if (v.isNull()) {
    // A null Yes/No field becomes No before Required is consulted, so it is never refused for
    // being null.
    if (c.kind() == ColumnType::Boolean) return Value(false);
    const Value required = props.value(c.name, "Required");
    // Required unset or False lets the null through unchanged.
    if (isSet(required) && required.boolean())
      refuse(kJetIntegrity, "El campo '" + target.object->name + "." + c.name +
                                "' no puede contener un valor nulo porque su propiedad Required "
                                "está establecida en True.");
    return v;
  }
  Value out = convertFor(c, v);
  const Value zero = props.value(c.name, "AllowZeroLength");
  // Zero-length text, after conversion, is refused unless AllowZeroLength is set and True.
  if (isText(c) && out.text().empty() && !(isSet(zero) && zero.boolean()))
    refuse(kJetIntegrity, "El campo '" + target.object->name + "." + c.name +
                              "' no puede ser una cadena de longitud cero.");
  return out;
}

void refuseNullKeys(const TableDef& def, const Row& row) {
  // Only indexes that require values are checked, column by column, refusing at the first null
  // found.
  for (const Index& x : def.indexes)
    if (x.required())
      for (const IndexColumn& k : x.columns)
        if (row[static_cast<std::size_t>(def.findColumn(k.name))].isNull())
          refuse(kJetIntegrity, "El índice o la clave principal no puede contener un valor nulo.");
}

}  // namespace brenik::jet
