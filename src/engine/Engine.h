#pragma once

#include <string>
#include <unordered_set>

#include "engine/Report.h"
#include "platform/Catalog.h"
#include "platform/Connection.h"
#include "ui/state/WindowState.h"
#include "util/vdLst.h"

namespace brenik {

// The four database objects the window shares between runs and the SQL console.
struct Databases {
  explicit Databases(const platform::Providers& providers) : cnMod(providers), cnAct(providers) {}
  platform::Connection cnMod, cnAct;
  platform::Catalog catMod, catAct;
};

// How a comparison run ended.
enum class RunEnd {
  Completed,        // both passes ran and the report is complete
  NotOpened,        // a database did not open
  VersionDeclined,  // the user answered No to the version question
  Failed,           // a failure no step handles ended it
};

// The comparison run: walks both catalogs, writes the difference report and applies the
// repairs the window's actions ask for.
class Engine {
 public:
  Engine(ui::WindowState& frm, Databases& db) : frm_(frm), db_(db) {}

  RunEnd comparaBBDD(const std::string& bdmodelo, const std::string& bdact);
  void comparaTablas(platform::Table& tdM, platform::Table& tdA);
  void setEstado(const std::string& estado);
  // Tells `observer` (when not null) of every report entry of the next runs.
  void observe(ReportObserver* observer) { report_.attach(observer); }
  // A repair's outcome as the report shows it: "Guion" in place of "Ok." in a dry run.
  std::string shown(const std::string& outcome) const;

  void comparaCampos(platform::Table& tdM, platform::Table& tdA, std::string& sDif);
  // The column's default value as text; BD is 1 for the model side, 0 for the target.
  std::string dimeDefault(const std::string& Tabla, const platform::Column& fld,
                          const platform::Connection& cn, int BD);
  std::string ModifFld(const platform::Column& fA, const platform::Column& fM,
                       const std::string& Tabla, platform::Connection& cnAct);

  void comparaIndices(platform::Table& tdM, platform::Table& tdA, std::string& sDif);
  bool indicesDiferentes(const platform::Index& im, const platform::Index& ia) const;
  // The null flag of an index by its side's kind; BD is 1 for the model, 0 for the target.
  bool dimeIdxNull(long IndexNulls, int BD) const;
  // Reports, and drops when asked, the target's indexes that the model lacks by name, other
  // than the `counterparts` (upper-case names) of model indexes.
  void EliminaIndex(platform::Table& tdA, platform::Connection& cnAct, std::string& linea,
                    std::string& sDif, const std::unordered_set<std::string>& counterparts);
  // The target index (of the target catalog, not bound anew) with the listed fields.
  std::string dimeNombreIndex(const std::string& tabla, vdLst& campos);

  void comparaRelaciones(platform::Table& tdM, platform::Table& tdA, std::string& sDif);
  bool relacionesDiferentes(const platform::Key& km, const platform::Key& ka) const;
  // Reports, and deletes when asked, the target's relations that the model lacks.
  void EliminaRelacion(platform::Table& tdA, std::string& sDif);

  // Lists a table only the model has into txt and, when asked, creates it on the target;
  // answers the creation outcome (empty when not asked).
  std::string insertaCamposIdx(std::string& txt, const platform::Table& td,
                               const platform::Connection& cnMod);

 private:
  void cargaCamposIndice(const std::string& tabla, const std::string& indice, vdLst& campos);
  // True when `indice` is the name the SQL route gives an index of the model's table `tabla`.
  bool createdFor(const std::string& tabla, const std::string& indice);
  // The two passes; the error log starts with `openingNotices`.
  void runPasses(const std::string& openingNotices);
  bool hidden(const platform::Table& t) const;
  // Copies one property of the model column to the target column; false (logged) on failure.
  bool copyProperty(const platform::Column& fM, platform::Column& fA, const std::string& name,
                    const std::string& tabla);
  // The repair of a field that differs only in its zero-length attribute: its outcome.
  std::string copyZeroLength(const platform::Column& fM, platform::Column& fA,
                             const std::string& tabla);

  // The compared properties of report entries; a side without the object passes nullptr.
  std::vector<ReportProperty> fieldProperties(const platform::Column* fM,
                                              const platform::Column* fA) const;
  std::vector<ReportProperty> indexProperties(const platform::Index* im,
                                              const platform::Index* ia) const;
  std::vector<ReportProperty> relationProperties(const platform::Key* km,
                                                 const platform::Key* ka) const;

  ui::WindowState& frm_;
  Databases& db_;
  ReportRecorder report_;
  std::string step_;  // what the run is doing, named in the message of an unhandled failure
};

// Text of a value that may be null: "" for null, the whole text for length -1, else the
// first `length` characters.
std::string dimeTexto(const Value& value, int length);

}  // namespace brenik
