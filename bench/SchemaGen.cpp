#include "SchemaGen.h"

#include <cstdio>
#include <string>

#include "platform/memory/Builder.h"

namespace brenik::bench {

namespace {

using memory::Builder;
namespace adType = platform::adType;

std::string tableName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Tabla%05d", i);
  return buf;
}

// What differs in the target for table i.
enum class Diff { None, OnlyModel, OnlyTarget, Resized, Missing, Extra, IndexFields, IndexMissing, Rule };

Diff diffOf(int i) {
  switch (i % 20) {
    case 3: return Diff::OnlyModel;
    case 5: return Diff::OnlyTarget;
    case 7: return Diff::Resized;
    case 9: return Diff::Missing;
    case 11: return Diff::Extra;
    case 13: return Diff::IndexFields;
    case 15: return Diff::IndexMissing;
    case 17: return Diff::Rule;
    default: return Diff::None;
  }
}

void addTable(Builder& b, int i, bool target) {
  const Diff d = diffOf(i);
  b.table(tableName(i)).column("Id", adType::Integer).notNull();
  for (int f = 1; f < 20; ++f) {
    const std::string name = "Campo" + std::to_string(f);
    if (target && d == Diff::Missing && f == 19) continue;
    switch (f % 5) {
      case 0: b.text(name, target && d == Diff::Resized && f == 5 ? 80 : 50); break;
      case 1: b.column(name, adType::Integer); break;
      case 2: b.column(name, adType::Date); break;
      case 3: b.column(name, adType::Double); break;
      default: b.text(name, 20).defaultValue("\"x\""); break;
    }
  }
  if (target && d == Diff::Extra) b.column("Sobrante", adType::Integer);
  b.index("PrimaryKey", {"Id"}).primaryKey();
  b.index("IdxCampo1", {target && d == Diff::IndexFields ? "Campo2" : "Campo1"});
  if (!(target && d == Diff::IndexMissing)) b.index("IdxCampo23", {"Campo2", "Campo3"});
  if (i > 0)
    b.foreignKey("Rel" + tableName(i), tableName(i - 1), {{"Campo1", "Id"}},
                 target && d == Diff::Rule ? platform::adRICascade : 0, 0);
}

}  // namespace

SchemaPair generate(int tables) {
  Builder model(memory::Dialect::Access), target(memory::Dialect::Access);
  for (int i = 0; i < tables; ++i) {
    const Diff d = diffOf(i);
    // A table only one side has is not the related table of its neighbour.
    if (d != Diff::OnlyTarget) addTable(model, i, false);
    if (d != Diff::OnlyModel) addTable(target, i, true);
  }
  return {model.build(), target.build()};
}

}  // namespace brenik::bench
