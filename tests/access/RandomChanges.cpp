#include "RandomChanges.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

#include "Fixtures.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"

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

}  // namespace

RandomChange changeAtRandom(Database& db, std::mt19937& rng, int step) {
  const std::string table = pick(rng, userTables(db));
  std::vector<std::string> columns;
  for (const Column& c : db.tableDef(table).columns) columns.push_back(c.name);
  const std::string column = pick(rng, columns);
  switch (std::uniform_int_distribution<int>(0, 8)(rng)) {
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
