#include "RandomChanges.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include "Fixtures.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"

namespace brenik::jet::test {

int fromEnvironment(const char* name, int otherwise) {
  const char* n = std::getenv(name);
  return n && std::atoi(n) > 0 ? std::atoi(n) : otherwise;
}

std::vector<std::string> filesFromEnvironment(std::vector<std::string> otherwise) {
  std::vector<std::string> files = std::move(otherwise);
  if (const char* chosen = std::getenv("BRENIK_FICHEROS")) {
    files.clear();
    std::istringstream names(chosen);
    for (std::string name; std::getline(names, name, ',');) files.push_back(name);
  }
  std::vector<std::string> present;
  for (const std::string& name : files) {
    if (std::filesystem::exists(anyFixture(name)))
      present.push_back(name);
    else
      std::printf("%s: no está, se omite\n", name.c_str());
  }
  return present;
}

bool isRefusal(const Failure& f) {
  constexpr long kNotFound = -2147217865;
  const std::string& d = f.description();
  const auto has = [&](const char* part) { return d.find(part) != std::string::npos; };
  switch (f.number()) {
    case kJetIntegrity:
    case kJetCommand:
    case kNotFound:
      return true;
    case kJetFailure:
      return d.ends_with("No se ha cambiado nada.") || d.rfind("La fila ocuparía ", 0) == 0 ||
             (has(" tiene la estructura dañada (") &&
              d.ends_with("El archivo no se ha modificado."));
    default:
      return false;
  }
}

bool isDamageRead(const Failure& f) {
  return f.number() == kJetFailure && f.description().rfind("página ", 0) == 0 &&
         f.description().find(" dañada") != std::string::npos;
}

namespace {

// The types a change may ask for, with the sizes that matter for each.
ColumnSpec anySpec(std::mt19937& rng) {
  static const ColumnSpec kSpecs[] = {
      {ColumnType::Text, 1},       {ColumnType::Text, 10}, {ColumnType::Text, 255},
      {ColumnType::Text, 4, true}, {ColumnType::Memo},     {ColumnType::Boolean},
      {ColumnType::Byte},          {ColumnType::Integer},  {ColumnType::Long},
      {ColumnType::Money},         {ColumnType::Single},   {ColumnType::Double},
      {ColumnType::DateTime},      {ColumnType::Guid},     {ColumnType::Binary, 16},
      {ColumnType::Ole},           {ColumnType::Numeric, 0, false, false, 12, 3},
  };
  return kSpecs[std::uniform_int_distribution<std::size_t>(0, std::size(kSpecs) - 1)(rng)];
}

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

std::vector<std::string> userTables(Database& db) {
  std::vector<std::string> out;
  for (const CatalogObject& o : db.objects())
    if (o.isTable() && !o.isSystem()) out.push_back(o.name);
  return out;
}

// A new table of one to three fields of any type, its name with a Spanish letter.
RandomChange newTable(Database& db, std::mt19937& rng, int step) {
  const std::string name = "Tabla Año" + std::to_string(step);
  std::vector<NewColumn> columns;
  const int count = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < count; ++i) columns.push_back({"Campo" + std::to_string(i), anySpec(rng), {}});
  createTable(db, name, columns);
  return {name, "tabla " + name};
}

// A relation from a column of one table the file came with to a one-column unique index of
// another (or the same) whose column has its type; or, now and then, one of the file's taken out.
RandomChange relationAtRandom(Database& db, std::mt19937& rng, int step) {
  std::vector<std::string> tables;
  for (const std::string& t : userTables(db))
    if (t.rfind("Tabla Año", 0) != 0) tables.push_back(t);
  const std::vector<Relationship> relations = db.relationships();
  if (!relations.empty() && rng() % 3 == 0) {
    const Relationship& r = pick(rng, relations);
    if (r.table.rfind("MSys", 0) != 0) {
      deleteRelation(db, r.table, r.name);
      return {r.table, "quitar la relación " + r.name};
    }
  }
  if (tables.empty()) refuse(kJetCommand, "sin tablas");
  const std::string to = pick(rng, tables), from = pick(rng, tables);
  const TableDef toDef = db.tableDef(to), fromDef = db.tableDef(from);
  std::vector<const Index*> keys;
  for (const Index& x : toDef.indexes)
    if (x.unique() && !x.foreignKey() && x.columns.size() == 1) keys.push_back(&x);
  if (keys.empty()) refuse(kJetCommand, "sin índice único");
  const Index& key = *pick(rng, keys);
  const Column& referenced = toDef.columns[static_cast<std::size_t>(toDef.findColumn(key.columns[0].name))];
  std::vector<std::string> candidates;
  for (const Column& c : fromDef.columns)
    if (c.type == referenced.type) candidates.push_back(c.name);
  if (candidates.empty()) refuse(kJetCommand, "sin campo del mismo tipo");
  RelationSpec spec{"Relación" + std::to_string(step), from, to, {{pick(rng, candidates), referenced.name}},
                    rng() % 2 == 0, rng() % 2 == 0};
  createRelation(db, spec);
  return {from, "relación " + spec.name + " de " + from + "." + spec.columns[0].column + " a " + to};
}

// A value a field of the column's type may hold, small so that keys meet now and then; or null.
Value anyValue(const Column& c, std::mt19937& rng) {
  const int n = static_cast<int>(rng() % 40);
  if (rng() % 6 == 0) return Value::null();
  static const char* kTexts[] = {"a", "Año", "ñandú", "B c", "", "zeta", "Ábaco", "o'k"};
  switch (c.kind()) {
    case ColumnType::Boolean: return Value(n % 2 == 0);
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: return Value(n);
    case ColumnType::Money: return Value::currency(n * 2500);
    case ColumnType::Single:
    case ColumnType::Double: return Value(n / 4.0);
    case ColumnType::DateTime: return Value::date(36000 + n);
    case ColumnType::Text: {
      const std::string text = kTexts[n % std::size(kTexts)];
      return Value(text.size() <= c.length / 2u ? text : std::string("a"));
    }
    case ColumnType::Memo: return Value(n % 5 == 0 ? std::string(3000, 'm') : kTexts[n % std::size(kTexts)]);
    case ColumnType::Guid: return Value("{6F9619FF-8B86-D011-B42D-00C04FC964" + std::to_string(10 + n) + "}");
    case ColumnType::Binary:
    case ColumnType::Ole: return Value::binary(std::vector<std::uint8_t>(std::min<std::size_t>(n % 9, c.length ? c.length : 9), static_cast<std::uint8_t>(n)));
    default: return Value::null();
  }
}

// Rows added, changed or removed, as the console's INSERT, UPDATE and DELETE make them.
RandomChange rowsAtRandom(Database& db, std::mt19937& rng, const std::string& table) {
  const TableDef def = db.tableDef(table);
  FieldValues values;
  for (const Column& c : def.columns)
    if (!c.autoNumber() && rng() % 2 == 0) values.emplace_back(c.name, anyValue(c, rng));
  // One row in `every`, counted from a random one.
  const RowTest some = [n = static_cast<unsigned>(rng()), every = 1 + rng() % 4](const Row&) mutable {
    return n++ % every == 0;
  };
  switch (rng() % 3) {
    case 0:
      insertValues(db, table, values);
      return {table, "fila nueva en " + table};
    case 1:
      if (values.empty()) refuse(kJetCommand, "sin campos que cambiar");
      values.resize(1 + rng() % values.size());
      return {table, std::to_string(updateValues(db, table, values, some)) + " filas cambiadas en " + table};
    default:
      return {table, std::to_string(deleteValues(db, table, some)) + " filas quitadas de " + table};
  }
}

}  // namespace

RandomChange changeAtRandom(Database& db, std::mt19937& rng, int step) {
  const std::vector<std::string> tables = userTables(db);
  if (tables.empty()) return newTable(db, rng, step);
  const std::string table = pick(rng, tables);
  std::vector<std::string> columns;
  for (const Column& c : db.tableDef(table).columns) columns.push_back(c.name);
  const std::string column = pick(rng, columns);
  switch (std::uniform_int_distribution<int>(0, 14)(rng)) {
    case 13:
    case 14:
      return rowsAtRandom(db, rng, table);
    case 9:
      return newTable(db, rng, step);
    case 10: {
      dropTable(db, table);
      return {table, "quitar la tabla " + table};
    }
    case 11:
    case 12:
      return relationAtRandom(db, rng, step);
    case 0:
    case 1: {
      const std::string name = "Azar" + std::to_string(step);
      const ColumnSpec spec = anySpec(rng);
      ColumnProperties props;
      if (spec.type == ColumnType::Text && rng() % 2) props = {true, std::string("\"dé\"")};
      if (spec.type == ColumnType::Long && rng() % 2) props = {true, std::string("7")};
      // Too long for a row: each row's own long value, which later row changes free.
      if (spec.type == ColumnType::Memo && rng() % 2)
        props = {true, "\"" + std::string(1200, 'x') + "\""};
      addColumn(db, table, name, spec, props);
      return {table, "añadir " + table + "." + name};
    }
    case 2:
      dropColumn(db, table, column);
      return {table, "quitar " + table + "." + column};
    case 3:
    case 4:
      alterColumn(db, table, column, anySpec(rng), rng() % 4 == 0);
      return {table, "cambiar " + table + "." + column};
    case 6:
    case 7: {
      IndexSpec spec{"Índice" + std::to_string(step), {{column, rng() % 3 == 0}}};
      if (rng() % 3 == 0) spec.columns.push_back({pick(rng, columns), rng() % 2 == 0});
      switch (rng() % 5) {
        case 0: spec.unique = true; break;
        case 1: spec.primaryKey = true; break;
        case 2: spec.disallowNull = true; break;
        case 3: spec.ignoreNull = true; break;
        default: break;
      }
      createIndex(db, table, spec);
      return {table, "índice " + spec.name + " en " + table + "." + column};
    }
    case 8: {
      std::vector<std::string> indexes;
      for (const Index& x : db.tableDef(table).indexes) indexes.push_back(x.name);
      if (indexes.empty()) return changeAtRandom(db, rng, step);
      const std::string index = pick(rng, indexes);
      dropIndex(db, table, index);
      return {table, "quitar el índice " + table + "." + index};
    }
    default: {
      static const char* kProps[] = {"DefaultValue", "AllowZeroLength", "Required"};
      const std::string prop = kProps[rng() % 3];
      const Value value = prop == "DefaultValue" ? Value(std::string("0")) : Value(rng() % 2 == 0);
      setColumnProperty(db, table, column, prop, value);
      return {table, prop + " de " + table + "." + column};
    }
  }
}

}  // namespace brenik::jet::test
