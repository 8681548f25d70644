#pragma once

#include <string>

#include "platform/Catalog.h"
#include "platform/Connection.h"
#include "ui/state/WindowState.h"

namespace brenik {

// The four database objects the window shares between runs and the SQL console.
struct Databases {
  explicit Databases(const platform::Providers& providers) : cnMod(providers), cnAct(providers) {}
  platform::Connection cnMod, cnAct;
  platform::Catalog catMod, catAct;
};

// The comparison run: walks both catalogs, writes the difference report and applies the
// repairs the window's actions ask for.
class Engine {
 public:
  Engine(ui::WindowState& frm, Databases& db) : frm_(frm), db_(db) {}

  void comparaBBDD(const std::string& bdmodelo, const std::string& bdact);
  void comparaTablas(platform::Table& tdM, platform::Table& tdA);
  void setEstado(const std::string& estado);

  void comparaCampos(platform::Table& tdM, platform::Table& tdA, std::string& sDif);
  // The column's default value as text; BD is 1 for the model side, 0 for the target.
  std::string dimeDefault(const std::string& Tabla, const platform::Column& fld,
                          const platform::Connection& cn, int BD);
  std::string ModifFld(const platform::Column& fA, const platform::Column& fM,
                       const std::string& Tabla, platform::Connection& cnAct);

 private:
  void runPasses();
  bool hidden(const platform::Table& t) const;
  // Copies one property of the model column to the target column.
  void copyProperty(const platform::Column& fM, platform::Column& fA, const std::string& name,
                    const std::string& tabla);

  ui::WindowState& frm_;
  Databases& db_;
  std::string step_;  // what the run is doing, named in the message of an unhandled failure
};

// Text of a value that may be null: "" for null, the whole text for length -1, else the
// first `length` characters.
std::string dimeTexto(const Value& value, int length);

}  // namespace brenik
