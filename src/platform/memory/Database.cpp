/*
 * Keeps an in-memory schema of tables with their rows and refuses structural changes the way the
 * chosen dialect would, throwing a Failure with a number and a Spanish message. Each change method
 * first calls beginChange, which counts the change and may throw an injected refusal. It then
 * validates against the stored tables, the key-name counts and the referencing multimap, asks the
 * optional structure guard, and only then mutates. tables_ holds tables by position while byName_
 * maps upper-cased names to those positions, so every insertion or removal must keep both in step.
 * indexKey and unindexKey keep keyNames_ and referencing_ matching the keys each table holds.
 */
#include "platform/memory/Database.h"

#include <algorithm>

#include "platform/Errors.h"
#include "util/Text.h"

namespace brenik::memory {

using platform::attributesFor;
using platform::Column;
using platform::definedSizeFor;
using platform::Index;
using platform::Key;
using platform::Table;
namespace adType = platform::adType;

namespace {

// Failure numbers shared by many refusals: kNoTable for a missing table, kInCommand for bad or
// duplicate names and missing fields, kIntegrity for changes the existing schema blocks.
constexpr long kNoTable = -2147217865;
constexpr long kInCommand = -2147217900;
constexpr long kIntegrity = -2147217873;

// Only builds the Failure; every caller throws the result itself.
Failure refused(long number, const std::string& description) {
  return Failure(number, description);
}

// The column types checkColumn accepts; any other type is refused before a column is stored.
bool known(int type) {
  switch (type) {
    case adType::SmallInt:
    case adType::Integer:
    case adType::Single:
    case adType::Double:
    case adType::Currency:
    case adType::Date:
    case adType::Boolean:
    case adType::TinyInt:
    case adType::Guid:
    case adType::Binary:
    case adType::Numeric:
    case adType::DBTimeStamp:
    case adType::Char:
    case adType::WChar:
    case adType::VarChar:
    case adType::LongVarChar:
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::VarBinary:
    case adType::LongVarBinary:
      return true;
    default:
      return false;
  }
}

// A column with no Nullable property counts as nullable; only an explicit false makes it required.
bool nullable(const Column& c) {
  return !c.HasProperty(platform::prop::Nullable) || c.Property(platform::prop::Nullable).boolean();
}

// Serves indexes and keys alike, since both expose Columns().Find.
template <class C>
bool hasField(const C& owner, const std::string& column) {
  return owner.Columns().Find(column) != nullptr;
}

}  // namespace

// Case-insensitive through upper-casing. The pointer aims into tables_, so it is invalidated when
// a table is declared or an earlier one is erased.
StoredTable* Database::find(const std::string& name) {
  const auto it = byName_.find(upper(name));
  return it == byName_.end() ? nullptr : &tables_[it->second];
}

// Reuses the non-const lookup; nothing is modified through the cast.
const StoredTable* Database::find(const std::string& name) const {
  return const_cast<Database*>(this)->find(name);
}

// The number is the same in both dialects; only the message follows the dialect.
StoredTable& Database::require(const std::string& name) {
  if (auto* t = find(name)) return *t;
  throw refused(kNoTable, dialect_ == Dialect::Access
                              ? "No se encontró la tabla o la consulta de entrada '" + name + "'."
                              : "El nombre de objeto '" + name + "' no es válido.");
}

// A linked table is refused only while writer limits are on; otherwise it behaves like require.
StoredTable& Database::changeable(const std::string& name) {
  StoredTable& t = require(name);
  // Access's writer: a link's structure lives in the database it links to.
  if (writerLimits_ && t.def->Type == "LINK")
    throw refused(kIntegrity, "La tabla '" + t.def->Name + "' está vinculada a otra base de datos: "
                              "su estructura se cambia en esa base, no en esta.");
  return t;
}

// Records the position before push_back, so it equals the index the new table receives. The
// returned reference lasts only until tables_ changes again.
StoredTable& Database::declare(std::shared_ptr<Table> table) {
  byName_.emplace(upper(table->Name), tables_.size());
  tables_.push_back(StoredTable{std::move(table), {}});
  return tables_.back();
}

// Stores an absolute change number: with changes_ at 3 and nth 1, the refusal is keyed 4 and fires
// on the next beginChange.
void Database::refuseChange(int nth, Failure failure) {
  refusals_.emplace_back(changes_ + nth, std::move(failure));
}

// The counter advances even when this change is refused, so later nth values stay relative to all
// attempted changes. A matching refusal is copied, erased and thrown at once, so it fires only
// once and the invalidated iterator is never used again.
void Database::beginChange() {
  ++changes_;
  for (auto it = refusals_.begin(); it != refusals_.end(); ++it) {
    if (it->first == changes_) {
      Failure f = it->second;
      refusals_.erase(it);
      throw f;
    }
  }
}

// Both lists are built once, on first use. The Access list is the three SQL Server properties plus
// AllowZeroLength, four entries in all.
const std::vector<std::pair<std::string, Value>>& Database::columnProperties() const {
  static const std::vector<std::pair<std::string, Value>> sqlServer{
      {platform::prop::AutoIncrement, Value(false)},
      {platform::prop::Default, Value()},
      {platform::prop::Nullable, Value(true)}};
  static const std::vector<std::pair<std::string, Value>> access = [] {
    auto props = sqlServer;
    props.emplace_back(platform::prop::AllowZeroLength, Value(false));
    return props;
  }();
  return dialect_ == Dialect::Access ? access : sqlServer;
}

// Only checks that the table exists; the key is indexed under the table's stored spelling before
// the table takes ownership.
void Database::declareKey(const std::string& table, std::shared_ptr<Key> key) {
  StoredTable& t = require(table);
  indexKey(t.def->Name, *key);
  t.def->keys().add(std::move(key));
}

// Names are counted because keys of different tables may share one; only keys with a related table
// enter referencing_, so an empty related name is never a key there.
void Database::indexKey(const std::string& table, const Key& key) {
  ++keyNames_[upper(key.Name)];
  if (!key.RelatedTable.empty())
    referencing_.emplace(upper(key.RelatedTable), KeyRef{upper(table), upper(key.Name)});
}

// A count dropping to zero removes the name, so keyNames_.count reflects only live keys. At most
// one matching referencing entry is removed, then the loop returns.
void Database::unindexKey(const std::string& table, const Key& key) {
  if (--keyNames_[upper(key.Name)] <= 0) keyNames_.erase(upper(key.Name));
  auto [from, to] = referencing_.equal_range(upper(key.RelatedTable));
  for (auto it = from; it != to; ++it) {
    if (it->second.table == upper(table) && it->second.key == upper(key.Name)) {
      referencing_.erase(it);
      return;
    }
  }
}

// Returns the stored column so callers can change it in place; the refusal text follows the
// dialect.
Column& Database::requireColumn(StoredTable& t, const std::string& column) {
  if (auto* c = t.def->Columns().Find(column)) return *c;
  throw refused(kInCommand, dialect_ == Dialect::Access
                                ? "No se encontró el campo '" + column + "'."
                                : "El nombre de columna '" + column + "' no es válido.");
}

// Applies to Access only; SQL Server names pass unchecked here.
void Database::requireAccessName(const std::string& name, const char* what) const {
  if (dialect_ == Dialect::Access && !validAccessName(name))
    throw refused(kInCommand, std::string("El nombre de ") + what + " '" + name + "' no es válido.");
}

// Checks run in this order: empty name, Access naming, known type, auto-increment only on Integer
// or SmallInt, then every given property must be a provider property.
void Database::checkColumn(const Column& column) const {
  if (column.Name.empty()) throw refused(kInCommand, "El nombre del campo no es válido.");
  requireAccessName(column.Name, "campo");
  if (!known(column.Type))
    throw refused(-2147217876, "Tipo de datos no válido para el campo '" + column.Name + "'.");
  if (column.HasProperty(platform::prop::AutoIncrement) &&
      column.Property(platform::prop::AutoIncrement).boolean() && column.Type != adType::Integer &&
      column.Type != adType::SmallInt)
    throw refused(-2147217876,
                  "El campo '" + column.Name + "' no puede ser autonumérico con ese tipo.");
  for (const auto& [name, value] : column.properties()) {
    bool ok = false;
    // Case-insensitive match against the dialect's list, so AllowZeroLength is rejected with
    // itemNotFound under SQL Server.
    for (const auto& [n, v] : columnProperties()) ok = ok || equalsIgnoreCase(n, name);
    if (!ok) throw platform::itemNotFound();
  }
}

// Whether an unshown relation names the table, on either side (and the column, when given).
bool Database::unshownNames(const std::string& table, const std::string* column) const {
  // Matches the table on either side of each unshown relation; a null column matches any column.
  for (const auto& r : unshown_)
    if ((equalsIgnoreCase(r.table, table) && (!column || equalsIgnoreCase(r.column, *column))) ||
        (equalsIgnoreCase(r.relatedTable, table) &&
         (!column || equalsIgnoreCase(r.relatedColumn, *column))))
      return true;
  return false;
}

// Relations counts only this table's foreign keys; IndexesAndKeys adds its indexes and every key.
// Both then check unshown relations and keys of other tables that reference this column.
bool Database::columnInUse(const StoredTable& t, const std::string& column, Uses uses) const {
  if (uses == Uses::IndexesAndKeys)
    for (const auto& i : t.def->Indexes())
      if (hasField(*i, column)) return true;
  for (const auto& k : t.def->Keys())
    if ((uses != Uses::Relations || k->Type == platform::adKeyForeign) && hasField(*k, column))
      return true;
  if (unshownNames(t.def->Name, &column)) return true;
  // A relation of another table may point at this column.
  auto [from, to] = referencing_.equal_range(upper(t.def->Name));
  for (auto it = from; it != to; ++it) {
    // require is non-const, hence the cast; this is a lookup only, and the key is fetched by its
    // stored upper-case name.
    const Key& k =
        const_cast<Database*>(this)->require(it->second.table).def->Keys().Item(it->second.key);
    for (const auto& c : k.Columns())
      if (equalsIgnoreCase(c->RelatedColumn(), column)) return true;
  }
  return false;
}

// Builds a fresh definition from the caller's table rather than keeping it. Its indexes are then
// created through createIndex, each of which calls beginChange, so a table with two indexes uses
// three change numbers.
void Database::createTable(const Table& table) {
  beginChange();
  if (table.Name.empty()) throw refused(kInCommand, "El nombre de la tabla no es válido.");
  requireAccessName(table.Name, "tabla");
  if (dialect_ == Dialect::Access && table.Columns().Count() == 0)
    throw refused(kInCommand, "La tabla '" + table.Name + "' no tiene campos.");
  if (find(table.Name))
    throw refused(-2147217857,
                  dialect_ == Dialect::Access
                      ? "La tabla '" + table.Name + "' ya existe."
                      : "Ya hay un objeto con el nombre '" + table.Name + "' en la base de datos.");
  auto def = std::make_shared<Table>();
  def->Name = table.Name;
  for (const auto& c : table.Columns()) {
    checkColumn(*c);
    // Catches a field name repeated within the same new table.
    if (def->Columns().Find(c->Name))
      throw refused(kInCommand, "El campo '" + c->Name + "' está definido más de una vez.");
    auto col = std::make_shared<Column>(*c);
    // The stored copy drops its attachment and gets size and attributes recomputed through
    // definedSizeFor and attributesFor from type and nullability.
    col->attachment() = {};
    col->DefinedSize = definedSizeFor(col->Type, col->DefinedSize);
    col->Attributes = attributesFor(col->Type, nullable(*col));
    // Missing provider properties get their starting values; properties the caller gave are kept.
    for (const auto& [n, v] : columnProperties())
      if (!col->HasProperty(n)) col->storeProperty(n, v);
    def->columns().add(col);
  }
  declare(def);
  for (const auto& i : table.Indexes()) createIndex(table.Name, *i);
}

// Every relation refusal goes through inRelation, which always throws, so no later step runs once
// a relation is found.
void Database::dropTable(const std::string& name) {
  beginChange();
  StoredTable& t = require(name);
  const auto inRelation = [&] {
    throw refused(kIntegrity, dialect_ == Dialect::Access
                                  ? "No se puede eliminar la tabla '" + t.def->Name +
                                        "'; participa en una o más relaciones."
                                  : "No se puede quitar el objeto '" + t.def->Name +
                                        "' porque se hace referencia a él en una "
                                        "restricción FOREIGN KEY.");
  };
  // Access refuses it on either side of a relation; SQL Server only where others point at it.
  if (dialect_ == Dialect::Access) {
    // Access refuses a table that holds a foreign key; SQL Server lets the referencing side go.
    for (const auto& k : t.def->Keys())
      if (!k->RelatedTable.empty()) inRelation();
    if (unshownNames(t.def->Name, nullptr)) inRelation();
  }
  // Entries from the table itself, a self-relation, never block. Example: with Pedidos referencing
  // Clientes, dropping Clientes is refused in both dialects, while dropping Pedidos is refused
  // only in Access.
  auto [from, to] = referencing_.equal_range(upper(name));
  for (auto it = from; it != to; ++it)
    if (it->second.table != upper(name)) inRelation();
  // After the relations, as Access's writer checks them.
  guard(t.def->Name, {}, platform::Session::StructureChange::DropTable);
  // Unindexes the dropped table's keys first, so the name counts and referencing entries stay
  // correct.
  for (const auto& k : t.def->Keys()) unindexKey(t.def->Name, *k);
  // The position comes from the reference's address. The erase invalidates t, so the later steps
  // use the name argument instead.
  const auto pos = static_cast<std::size_t>(&t - tables_.data());
  tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(pos));
  byName_.erase(upper(name));
  // Positions past the erased one shift down. Example: dropping position 1 of three leaves the
  // entry that held 2 holding 1.
  for (auto& entry : byName_)
    if (entry.second > pos) --entry.second;
}

void Database::addColumn(const std::string& table, const Column& column) {
  beginChange();
  StoredTable& t = changeable(table);
  checkColumn(column);
  if (t.def->Columns().Find(column.Name))
    throw refused(kInCommand, dialect_ == Dialect::Access
                                  ? "El campo '" + column.Name + "' ya existe en la tabla '" +
                                        t.def->Name + "'."
                                  : "Los nombres de columna de cada tabla deben ser únicos. El "
                                    "nombre de columna '" +
                                        column.Name + "' de la tabla '" + t.def->Name +
                                        "' se especificó más de una vez.");
  // A required field can join a table with rows only when it has a default to fill them.
  if (!nullable(column) && !t.rows.empty() && column.Property(platform::prop::Default).isEmpty())
    throw refused(kIntegrity,
                  "No se puede agregar un campo obligatorio sin valor a una tabla "
                  "con registros.");
  auto col = std::make_shared<Column>(column);
  col->attachment() = {};
  // A related-column value on the given column is not kept in the stored copy.
  col->SetRelatedColumn({});
  col->DefinedSize = definedSizeFor(col->Type, col->DefinedSize);
  col->Attributes = attributesFor(col->Type, nullable(column));
  for (const auto& [n, v] : columnProperties())
    if (!col->HasProperty(n)) col->storeProperty(n, v);
  t.def->columns().add(col);
  // Every existing row gains a null, so row values stay aligned with the column order.
  for (auto& row : t.rows) row.push_back(Value::null());
}

// Checks run in this order: the field exists, the guard, use by indexes, keys or relations, then a
// last-field refusal; only then are values and the column removed.
void Database::dropColumn(const std::string& table, const std::string& column) {
  beginChange();
  StoredTable& t = changeable(table);
  requireColumn(t, column);
  guard(t.def->Name, column, platform::Session::StructureChange::DropColumn);
  if (columnInUse(t, column, Uses::IndexesAndKeys))
    throw refused(kIntegrity, dialect_ == Dialect::Access
                                  ? "No se puede eliminar el campo '" + column +
                                        "'; forma parte de uno o más índices o relaciones."
                                  : "Error de ALTER TABLE DROP COLUMN " + column +
                                        " porque uno o más objetos tienen acceso a esta columna.");
  if (t.def->Columns().Count() == 1) {
    const std::string& name = t.def->Columns().Item(0).Name;
    throw refused(kIntegrity, dialect_ == Dialect::Access
                                  ? "No se puede eliminar '" + name + "', el único campo de la tabla '" +
                                        t.def->Name + "'."
                                  : "Error de ALTER TABLE DROP COLUMN porque '" + name +
                                        "' es la única columna de datos de la tabla '" + t.def->Name +
                                        "'. Una tabla debe tener al menos una columna de datos.");
  }
  const auto cols = t.def->Columns().list();
  // Finds the column's position case-insensitively and removes that value from each row before the
  // column itself goes.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (equalsIgnoreCase(cols[i]->Name, column)) {
      for (auto& row : t.rows) row.erase(row.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  t.def->columns().remove(column);
}

// The guard sees `after`, the proposed column, before any dialect check. The stored column is
// changed only after every check passes.
void Database::alterColumn(const std::string& table, const std::string& column, int type, long size,
                           bool notNull) {
  beginChange();
  StoredTable& t = changeable(table);
  Column& c = requireColumn(t, column);
  Column after = c;
  after.Type = type;
  after.DefinedSize = definedSizeFor(type, size);
  after.Attributes = attributesFor(type, !notNull);
  guard(t.def->Name, column, platform::Session::StructureChange::ChangeColumn, &after);
  // Jet keeps the indexes and keys over a changed column, and refuses only a new storage for a
  // column of a relation; SQL Server refuses to change an indexed one.
  const bool newStorage = c.Type != type || c.DefinedSize != after.DefinedSize;
  if (dialect_ == Dialect::Access ? newStorage && columnInUse(t, column, Uses::Relations)
                                  : columnInUse(t, column, Uses::IndexesAndKeys))
    throw refused(kIntegrity, dialect_ == Dialect::Access
                                  ? "No se puede cambiar el campo '" + column +
                                        "'; forma parte de una o más relaciones."
                                  : "Uno o más objetos tienen acceso a la columna '" + column +
                                        "'. No se puede modificar.");
  c.Type = type;
  c.DefinedSize = definedSizeFor(type, size);
  // Nullable is stored explicitly, so nullable() reads the new setting even where the property was
  // absent before.
  c.storeProperty(platform::prop::Nullable, Value(!notNull));
  c.Attributes = attributesFor(type, !notNull);
}

// Accepts only the dialect's provider properties. Setting Nullable also recomputes the attributes
// so both stay consistent.
void Database::setColumnProperty(const std::string& table, const std::string& column,
                                 const std::string& name, const Value& value) {
  beginChange();
  StoredTable& t = changeable(table);
  Column& c = requireColumn(t, column);
  bool ok = false;
  for (const auto& [n, v] : columnProperties()) ok = ok || equalsIgnoreCase(n, name);
  if (!ok) throw platform::itemNotFound();
  c.storeProperty(name, value);
  if (equalsIgnoreCase(name, platform::prop::Nullable))
    c.Attributes = attributesFor(c.Type, value.boolean());
}

// Checks run in this order: name, Access naming, duplicate index, empty column list, each column's
// existence, then a second primary key.
void Database::createIndex(const std::string& table, const Index& index) {
  beginChange();
  StoredTable& t = changeable(table);
  if (index.Name.empty()) throw refused(kInCommand, "El nombre del índice no es válido.");
  requireAccessName(index.Name, "índice");
  if (t.def->Indexes().Find(index.Name))
    throw refused(kInCommand, dialect_ == Dialect::Access
                                  ? "Ya existe el índice '" + index.Name + "'."
                                  : "Ya existe un índice con el nombre '" + index.Name +
                                        "' en la tabla '" + t.def->Name + "'.");
  if (index.Columns().empty())
    throw refused(kInCommand, "El índice '" + index.Name + "' no tiene campos.");
  for (const auto& c : index.Columns()) {
    const Column& col = requireColumn(t, c->Name);
    // SQL Server refuses a primary key over a nullable column; Access lets it pass here.
    if (index.PrimaryKey && dialect_ == Dialect::SqlServer && nullable(col))
      throw refused(8111, "No se puede definir una restricción PRIMARY KEY en la columna '" +
                              col.Name + "' de la tabla '" + t.def->Name +
                              "', que admite valores NULL.");
  }
  if (index.PrimaryKey)
    for (const auto& i : t.def->Indexes())
      if (i->PrimaryKey)
        throw refused(kInCommand, dialect_ == Dialect::Access
                                      ? "Ya existe una clave principal."
                                      : "La tabla '" + t.def->Name +
                                            "' ya tiene definida una clave principal.");
  // The stored index is a fresh copy: a primary key is always unique and never indexes nulls,
  // whatever the caller set.
  auto copy = std::make_shared<Index>();
  copy->Name = index.Name;
  copy->PrimaryKey = index.PrimaryKey;
  copy->Unique = index.Unique || index.PrimaryKey;
  copy->IndexNulls = index.PrimaryKey ? platform::adIndexNullsDisallow : index.IndexNulls;
  // Uses requireColumn's result, so the index stores the column's own spelling rather than the
  // caller's.
  for (const auto& c : index.Columns()) copy->AppendColumn(requireColumn(t, c->Name).Name);
  t.def->indexes().add(copy);
}

// The guard is asked before SQL Server's refusal to drop a primary-key index.
void Database::dropIndex(const std::string& table, const std::string& index) {
  beginChange();
  StoredTable& t = changeable(table);
  const Index* i = t.def->Indexes().Find(index);
  if (!i)
    throw refused(kInCommand, dialect_ == Dialect::Access
                                  ? "No se encontró el índice '" + index + "'."
                                  : "No se puede quitar el índice '" + t.def->Name + "." + index +
                                        "' porque no existe o no tiene permiso.");
  guard(t.def->Name, {}, platform::Session::StructureChange::DropIndex);
  if (dialect_ == Dialect::SqlServer && i->PrimaryKey)
    throw refused(3723, "No se permite DROP INDEX explícito en el índice '" + t.def->Name + "." +
                            index + "'. Se usa para exigir la restricción PRIMARY KEY.");
  t.def->indexes().remove(index);
}

// Key names must be unique across the whole database through keyNames_, not only within the table.
// Under writer limits a foreign key may use only no action or cascade rules.
void Database::createKey(const std::string& table, const Key& key) {
  beginChange();
  StoredTable& t = changeable(table);
  if (key.Name.empty()) throw refused(kInCommand, "El nombre de la relación no es válido.");
  requireAccessName(key.Name, "relación");
  if (writerLimits_ && key.Type == platform::adKeyForeign)
    for (const int rule : {key.UpdateRule, key.DeleteRule})
      if (rule != platform::adRINone && rule != platform::adRICascade)
        throw refused(kInCommand, "Este programa todavía no crea relaciones que pongan a nulo o al "
                                  "valor predeterminado los campos relacionados.");
  if (keyNames_.count(upper(key.Name)))
    throw refused(kInCommand, "Ya existe una relación con el nombre '" + key.Name + "'.");
  if (key.Columns().empty())
    throw refused(kInCommand, "La relación '" + key.Name + "' no tiene campos.");
  for (const auto& c : key.Columns()) requireColumn(t, c->Name);
  // Foreign keys need an existing related table and related columns; Access also needs matching
  // types on each pair.
  if (key.Type == platform::adKeyForeign) {
    StoredTable* related = find(key.RelatedTable);
    if (!related)
      throw refused(kNoTable, "No se encontró la tabla relacionada '" + key.RelatedTable + "'.");
    for (const auto& c : key.Columns()) {
      const Column* referenced = related->def->Columns().Find(c->RelatedColumn());
      if (!referenced)
        throw refused(kInCommand, "No se encontró el campo '" + c->RelatedColumn() +
                                      "' en la tabla relacionada '" + key.RelatedTable + "'.");
      if (dialect_ == Dialect::Access && referenced->Type != requireColumn(t, c->Name).Type)
        throw refused(kIntegrity, "Los campos '" + t.def->Name + "." + c->Name + "' y '" +
                                      related->def->Name + "." + referenced->Name +
                                      "' de la relación '" + key.Name +
                                      "' no tienen el mismo tipo de datos.");
    }
    // The referenced fields must carry a unique index, as Jet and SQL Server require.
    bool unique = false;
    // A qualifying index must be unique, have exactly as many columns as the key and contain every
    // related column. Example: a key over (A,B) to (X,Y) needs a unique two-column index holding X
    // and Y.
    for (const auto& i : related->def->Indexes()) {
      if (!i->Unique || i->Columns().Count() != key.Columns().Count()) continue;
      bool all = true;
      for (const auto& c : key.Columns()) all = all && hasField(*i, c->RelatedColumn());
      unique = unique || all;
    }
    if (!unique)
      throw refused(kIntegrity,
                    "No se encontró un índice único para el campo de referencia de "
                    "la tabla principal '" +
                        key.RelatedTable + "'.");
  }
  // Indexed before the table takes ownership of a clone, so the caller's key is never stored.
  indexKey(t.def->Name, key);
  t.def->keys().add(key.clone());
}

// Only an index flagged as primary key can go this way; a plain index with that name is refused.
void Database::dropPrimaryKey(const std::string& table, const std::string& name) {
  beginChange();
  StoredTable& t = changeable(table);
  const Index* i = t.def->Indexes().Find(name);
  if (!i || !i->PrimaryKey)
    throw refused(kInCommand, "'" + name + "' no es una restricción. No se pudo quitar la restricción.");
  t.def->indexes().remove(name);
}

void Database::dropKey(const std::string& table, const std::string& name) {
  beginChange();
  StoredTable& t = changeable(table);
  const Key* k = t.def->Keys().Find(name);
  // A missing key throws itemNotFound rather than a dialect message.
  if (!k) throw platform::itemNotFound();
  unindexKey(t.def->Name, *k);
  t.def->keys().remove(name);
}

std::unique_ptr<platform::Cursor> Database::openTable(const std::string& name) const {
  const StoredTable& t = const_cast<Database*>(this)->require(name);
  std::vector<std::string> names;
  for (const auto& c : t.def->Columns()) names.push_back(c->Name);
  // RowsCursor takes its rows by value, so the cursor holds a copy and later changes to the table
  // do not reach it.
  return std::make_unique<RowsCursor>(std::move(names), t.rows);
}

// Copies the next row into the caller's vector; once past the end it keeps returning false.
bool RowsCursor::fetch(std::vector<Value>& row) {
  if (next_ >= rows_.size()) return false;
  row = rows_[next_++];
  return true;
}

}  // namespace brenik::memory
