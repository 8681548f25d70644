#include <functional>

#include "platform/SqlText.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "util/Text.h"

namespace brenik {

using namespace platform;

namespace {

void logCreation(ui::WindowState& frm, const Index& im, const std::string& table,
                 const std::string& description) {
  frm.appendError("Error creando índice '" + im.Name + "' en tabla '" + table + "'", description);
}

// The statement that creates `index` under `name` on the SQL route: a primary key as a
// constraint, any other index with CREATE [UNIQUE] INDEX, in its columns' order and with its
// filter. A filter that is not one expression in parentheses is refused, not sent.
std::string sqlCreation(const std::string& table, const std::string& name, const Index& index) {
  std::string fields;
  for (int i = 0; i < index.Columns().Count(); ++i) {
    const Column& c = index.Columns().Item(i);
    fields += (i ? "," : "") + bracketName(c.Name) + (c.Descending ? " DESC" : "");
  }
  if (index.PrimaryKey)
    return "ALTER TABLE " + bracketName(table) + " ADD CONSTRAINT " + bracketName(name) +
           " PRIMARY KEY (" + fields + ");";
  if (!index.Filter.empty() && !isEnclosedExpression(index.Filter))
    throw Failure(err::kRefused, "El filtro del índice '" + index.Name + "' no se puede enviar.");
  return std::string(index.Unique ? "CREATE UNIQUE " : "CREATE ") + "INDEX " + bracketName(name) +
         " ON " + bracketName(table) + "(" + fields + ")" +
         (index.Filter.empty() ? "" : " WHERE " + index.Filter);
}

// Both routes re-create the same way: drop the target's index, then create the model's; a
// failed creation has logged its own entry, so the re-creation entry after it has no
// description. When the creation fails the old index is put back, so that the target does not
// lose it; when even that fails, the log says what the target lost.
std::string recreate(ui::WindowState& frm, const std::string& table, const Index& im,
                     const Index& old, Connection& connection, const std::string& drop,
                     const std::function<std::string()>& create,
                     const std::function<void()>& putBack) {
  const std::string message = "Error modificando índice '" + im.Name + "' en tabla '" + table + "'";
  try {
    connection.ExecuteRepair(drop);
  } catch (const Failure& f) {
    frm.appendError(message, f.description());
    return repair::kModificarError;
  }
  if (create() == repair::kCrearOk) return repair::kModificarOk;
  frm.appendError(message, "");
  try {
    putBack();
  } catch (const Failure& f) {
    frm.appendError("Error reponiendo índice '" + old.Name + "' en tabla '" + table +
                        "': la tabla se ha quedado sin él",
                    f.description());
  }
  return repair::kModificarError;
}

}  // namespace

std::string creaIndice(ui::WindowState& frm, Table& table, const Index& im,
                       Connection& connection) {
  if (frm.cmbTipoBDAct.Text == "Access") return creaIndiceAccess(frm, table, im);
  return creaIndiceSQL(frm, connection, table.Name, im);
}

std::string creaIndiceAccess(ui::WindowState& frm, Table& table, const Index& im) {
  try {
    if (!im.Filter.empty())
      throw Failure(err::kRefused, "Access no admite índices filtrados: el índice '" + im.Name +
                                       "' tiene el filtro " + im.Filter + ".");
    table.RefreshIndexes();
    table.RefreshColumns();
    auto index = std::make_shared<Index>();
    index->Name = im.Name;
    // In the model's order of each field too: an index the other way round is another index to
    // the comparison, and a relation may share it where it would not share the model's.
    for (int i = 0; i < im.Columns().Count(); ++i)
      index->AppendColumn(im.Columns().Item(i).Name).Descending = im.Columns().Item(i).Descending;
    index->PrimaryKey = im.PrimaryKey;
    index->Unique = im.Unique;
    index->IndexNulls = adIndexNullsAllow;
    table.AppendIndex(index);
    return repair::kCrearOk;
  } catch (const Failure& f) {
    logCreation(frm, im, table.Name, f.description());
    return repair::kCrearError;
  }
}

std::string creaIndiceSQL(ui::WindowState& frm, Connection& connection, const std::string& table,
                          const Index& im) {
  try {
    connection.ExecuteRepair(sqlCreation(table, nombreIndiceSQL(table, im), im));
    return repair::kCrearOk;
  } catch (const Failure& f) {
    logCreation(frm, im, table, f.description());
    return repair::kCrearError;
  }
}

std::string nombreIndiceSQL(const std::string& tabla, const Index& im) {
  return im.PrimaryKey ? primaryKeyConstraint(tabla) : "IDX_" + im.Name;
}

std::string modificaIndice(ui::WindowState& frm, Table& table, const Index& im, const Index& ia,
                           Connection& connection) {
  if (frm.cmbTipoBDAct.Text == "Access")
    return modificaIndiceAccess(frm, table, im, ia, connection);
  return modificaIndiceSQL(frm, table, im, ia, connection);
}

std::string modificaIndiceAccess(ui::WindowState& frm, Table& table, const Index& im,
                                 const Index& ia, Connection& connection) {
  const auto old = ia.clone();
  return recreate(
      frm, table.Name, im, *old, connection,
      "Drop Index " + bracketName(ia.Name) + " On " + bracketName(table.Name),
      [&] { return creaIndiceAccess(frm, table, im); }, [&] { table.AppendIndex(old); });
}

std::string modificaIndiceSQL(ui::WindowState& frm, Table& table, const Index& im, const Index& ia,
                              Connection& connection) {
  // SQL Server keeps a primary key as a constraint, which DROP INDEX does not remove.
  const std::string drop =
      ia.PrimaryKey
          ? "ALTER TABLE " + bracketName(table.Name) + " DROP CONSTRAINT " + bracketName(ia.Name)
          : "Drop Index " + bracketName(table.Name) + "." + bracketName(ia.Name);
  const auto old = ia.clone();
  const std::string name = table.Name;
  return recreate(
      frm, name, im, *old, connection, drop,
      [&] { return creaIndiceSQL(frm, connection, name, im); },
      [&] { connection.ExecuteRepair(sqlCreation(name, old->Name, *old)); });
}

std::string dimeIndice(const Index& index) {
  const auto word = [](bool b) { return Value(b).text(); };
  std::string text = "      Cl.Primaria  : " + word(index.PrimaryKey) + "\r\n" +
                     "      Unique       : " + word(index.Unique) + "\r\n" +
                     "      Ignorar Nulls: " + std::to_string(index.IndexNulls) + "\r\n" +
                     "      Campos       : ";
  for (int i = 0; i < index.Columns().Count(); ++i)
    text += "'" + index.Columns().Item(i).Name + "'  ";
  return text;
}

bool esIndiceSN(const Index& index, const Table& table) {
  for (int i = 0; i < index.Columns().Count(); ++i)
    if (table.Columns().Item(index.Columns().Item(i).Name).Type == adType::Boolean) return true;
  return false;
}

}  // namespace brenik
