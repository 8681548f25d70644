#pragma once

#include <string>

#include "platform/Catalog.h"
#include "platform/Connection.h"
#include "ui/state/WindowState.h"

// The operations that change the target database, the descriptions written into the report,
// and the version stamp. A changing operation returns its outcome text and logs its own
// failure in the window's error log.
namespace brenik {

std::string eliminaTabla(ui::WindowState& frm, const std::string& name,
                         platform::Connection& connection);
std::string eliminaCampo(ui::WindowState& frm, const std::string& tabla, const std::string& campo,
                         platform::Connection& connection);
// Adds the model column to `table` through `catalog` (the target's).
std::string creaCampo(ui::WindowState& frm, platform::Table& table,
                      const platform::Column& column, const platform::Catalog& catalog);

int dimeTipo(int type);
std::string dimeDescCampo(const platform::Column& column);
// The SQL type name for the target's database kind.
std::string dimeTipoSQL(const ui::WindowState& frm, int type);

// The stamp in Constantes.Version; "No Disp." without that table.
std::string dimeVersion(ui::WindowState& frm, const platform::Connection& connection,
                        platform::Catalog& catalog);

// Index operations: the catalog route for an Access target, SQL statements otherwise.

std::string creaIndice(ui::WindowState& frm, platform::Table& table, const platform::Index& im,
                       platform::Connection& connection);
std::string creaIndiceAccess(ui::WindowState& frm, platform::Table& table,
                             const platform::Index& im);
std::string creaIndiceSQL(ui::WindowState& frm, platform::Connection& connection,
                          const std::string& table, const platform::Index& im);
// The name the SQL route gives the model index it creates on `tabla`: a primary key's
// constraint is named after the table (constraint names are unique in a schema), any other
// index "IDX_" and its name.
std::string nombreIndiceSQL(const std::string& tabla, const platform::Index& im);
// Drops `ia`, the table's counterpart of the model index, and creates the model index anew;
// when the creation fails, `ia` is put back.
std::string modificaIndice(ui::WindowState& frm, platform::Table& table, const platform::Index& im,
                           const platform::Index& ia, platform::Connection& connection);
std::string modificaIndiceAccess(ui::WindowState& frm, platform::Table& table,
                                 const platform::Index& im, const platform::Index& ia,
                                 platform::Connection& connection);
std::string modificaIndiceSQL(ui::WindowState& frm, platform::Table& table,
                              const platform::Index& im, const platform::Index& ia,
                              platform::Connection& connection);
// Four lines, the last without a line break.
std::string dimeIndice(const platform::Index& index);
// True when a field of the index is a yes/no column of the table; fails on a missing field.
bool esIndiceSN(const platform::Index& index, const platform::Table& table);

// Relation operations, through the catalog.
std::string creaRelacion(ui::WindowState& frm, platform::Table& td, const platform::Key& km);
// Deletes the table's relation of that name and creates the model's anew.
std::string modificaRelacion(ui::WindowState& frm, platform::Table& td, const platform::Key& km);
// The block of lines that describes a relation of the table, each ending with CR LF.
std::string dimeRelacion(const platform::Table& td, const platform::Key& k);

}  // namespace brenik
