#include "engine/Engine.h"
#include "platform/AdoNames.h"

namespace brenik {

using namespace platform;

namespace {

std::vector<std::string> columnNames(const Collection<Column>& columns) {
  std::vector<std::string> names;
  for (int i = 0; i < columns.Count(); ++i) names.push_back(columns.Item(i).Name);
  return names;
}

std::vector<std::string> relatedColumnNames(const Key& k) {
  std::vector<std::string> names;
  for (int i = 0; i < k.Columns().Count(); ++i) names.push_back(k.Columns().Item(i).RelatedColumn());
  return names;
}

// The first pair of columns, the only one the comparison looks at; empty for a key without.
std::string firstColumn(const Key& k) {
  return k.Columns().Count() > 0 ? k.Columns().Item(0).Name : std::string();
}
std::string firstRelatedColumn(const Key& k) {
  return k.Columns().Count() > 0 ? k.Columns().Item(0).RelatedColumn() : std::string();
}

ReportProperty named(ReportProperty p, const char* (*nameOf)(long long)) {
  p.nameOf = nameOf;
  return p;
}

}  // namespace

std::vector<ReportProperty> Engine::fieldProperties(const Column* fM, const Column* fA) const {
  return {named(compared("Tipo", fM, fA, [](const Column& c) { return (long long)c.Type; }),
                adTypeName),
          compared("Tamaño", fM, fA, [](const Column& c) { return (long long)c.DefinedSize; })};
}

std::vector<ReportProperty> Engine::indexProperties(const Index* im, const Index* ia) const {
  std::vector<ReportProperty> p{
      compared("Cl.Primaria", im, ia, [](const Index& i) { return i.PrimaryKey; }),
      compared("Unique", im, ia, [](const Index& i) { return i.Unique; })};
  // Nulls are compared only when asked, each side by its own kind.
  if (frm_.chkIdxCeroSN.Value == 1)
    p.push_back({"Nulos",
                 im ? ReportValue(dimeIdxNull(im->IndexNulls, 1)) : ReportValue(),
                 ia ? ReportValue(dimeIdxNull(ia->IndexNulls, 0)) : ReportValue(),
                 {}});
  p.push_back(compared("Campos", im, ia, [](const Index& i) { return columnNames(i.Columns()); }));
  return p;
}

std::vector<ReportProperty> Engine::relationProperties(const Key* km, const Key* ka) const {
  return {named(compared("Tipo", km, ka, [](const Key& k) { return (long long)k.Type; }),
                adKeyTypeName),
          compared("Tabla Origen", km, ka, [](const Key& k) { return k.RelatedTable; }),
          named(compared("Regla de actualización", km, ka,
                         [](const Key& k) { return (long long)k.UpdateRule; }),
                adRuleName),
          named(compared("Regla de eliminación", km, ka,
                         [](const Key& k) { return (long long)k.DeleteRule; }),
                adRuleName),
          compared("Campo", km, ka, firstColumn),
          compared("Campo relacionado", km, ka, firstRelatedColumn),
          compared("Campos", km, ka, [](const Key& k) { return columnNames(k.Columns()); }),
          compared("Campos relacionados", km, ka, relatedColumnNames)};
}

}  // namespace brenik
