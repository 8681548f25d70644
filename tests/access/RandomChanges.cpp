#include "RandomChanges.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include "Fixtures.h"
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
      {ColumnType::Ole},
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

}  // namespace

RandomChange changeAtRandom(Database& db, std::mt19937& rng, int step) {
  const std::vector<std::string> tables = userTables(db);
  if (tables.empty()) return newTable(db, rng, step);
  const std::string table = pick(rng, tables);
  std::vector<std::string> columns;
  for (const Column& c : db.tableDef(table).columns) columns.push_back(c.name);
  const std::string column = pick(rng, columns);
  switch (std::uniform_int_distribution<int>(0, 12)(rng)) {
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
