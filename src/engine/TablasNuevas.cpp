#include "engine/Engine.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"

namespace brenik {

using namespace platform;

std::string Engine::insertaCamposIdx(std::string& txt, const Table& td, const Connection& cnMod) {
  const bool creating = frm_.chkRepTableNew.Value == 1;
  std::shared_ptr<Table> nueva;
  if (creating) {
    nueva = std::make_shared<Table>();
    nueva->Name = td.Name;
  }
  bool error = false;

  // Fields in the order the opened table gives them; a field that cannot be read is skipped.
  std::vector<std::string> names;
  try {
    Recordset rs;
    rs.Open(td.Name, cnMod, adOpenDynamic, adLockOptimistic, adCmdTableDirect);
    for (int i = 0; i < rs.FieldCount(); ++i) names.push_back(rs.FieldName(i));
    rs.Close();
  } catch (const Failure&) {
  }
  const Index* primary = nullptr;
  for (const auto& index : td.Indexes())
    if (index->PrimaryKey && !primary) primary = index.get();
  for (const auto& name : names) {
    const Column* column = td.Columns().Find(name);
    if (!column) continue;
    std::string outcome;
    if (creating) {
      outcome = creaCampo(frm_, *nueva, *column, db_.catAct);
      error = error || outcome != repair::kCrearOk;
      // A primary key is refused on a nullable column (SQL Server): its fields are created
      // required, as the key makes them anyway.
      if (outcome == repair::kCrearOk && primary && primary->Columns().Find(name) &&
          column->Type != adType::Boolean)
        nueva->Columns().Item(name).SetProperty(prop::Nullable, Value(false));
    }
    const std::string line =
        "   " + column->Name + ". " + dimeDescCampo(*column) + "   " + shown(outcome);
    txt += line + "\r\n";
    if (report_.on())
      report_.add({{}, "campo_tabla_nueva", column->Name, fieldProperties(column, nullptr),
                   shown(outcome), line});
  }

  if (creating) {
    try {
      db_.catAct.AppendTable(nueva);
    } catch (const Failure& f) {
      frm_.appendError("Error creando tabla '" + td.Name + "'", f.description());
      return repair::kCrearError;
    }
  }

  for (const auto& index : td.Indexes().list()) {
    std::string outcome;
    if (creating) {
      outcome = creaIndice(frm_, *nueva, *index, db_.cnAct);
      error = error || outcome != repair::kCrearOk;
    }
    const std::string line = "   Indice: '" + index->Name + "'   " + shown(outcome);
    txt += line + "\r\n" + dimeIndice(*index) + "\r\n";
    if (report_.on())
      report_.add({{}, "indice_tabla_nueva", index->Name, indexProperties(index.get(), nullptr),
                   shown(outcome), line});
  }

  if (!creating) return {};
  if (!error) return repair::kCrearOk;
  // Each failed field or index has logged its own entry already.
  frm_.appendError("Error creando tabla '" + td.Name + "'", "");
  return repair::kCrearError;
}

}  // namespace brenik
