#include <functional>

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

// Both routes re-create the same way: drop by the model's name, then create; a failed
// creation has logged its own entry, so the re-creation entry after it has no description.
std::string recreate(ui::WindowState& frm, const std::string& table, const Index& im,
                     Connection& connection, const std::string& drop,
                     const std::function<std::string()>& create) {
  const std::string message = "Error modificando índice '" + im.Name + "' en tabla '" + table + "'";
  try {
    connection.Execute(drop);
  } catch (const Failure& f) {
    frm.appendError(message, f.description());
    return repair::kModificarError;
  }
  if (create() == repair::kCrearOk) return repair::kModificarOk;
  frm.appendError(message, "");
  return repair::kModificarError;
}

}  // namespace

std::string creaIndice(ui::WindowState& frm, Table& table, const Index& im, Connection& connection) {
  if (frm.cmbTipoBDAct.Text == "Access") return creaIndiceAccess(frm, table, im);
  return creaIndiceSQL(frm, connection, table.Name, im);
}

std::string creaIndiceAccess(ui::WindowState& frm, Table& table, const Index& im) {
  try {
    table.RefreshIndexes();
    table.RefreshColumns();
    auto index = std::make_shared<Index>();
    index->Name = im.Name;
    for (int i = 0; i < im.Columns().Count(); ++i) index->AppendColumn(im.Columns().Item(i).Name);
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
    std::string fields;
    for (int i = 0; i < im.Columns().Count(); ++i)
      fields += (i ? "," : "") + bracketName(im.Columns().Item(i).Name);
    if (im.PrimaryKey)
      connection.Execute("ALTER TABLE " + bracketName(table) + " ADD CONSTRAINT " +
                         bracketName("PK_" + im.Name) + " PRIMARY KEY (" + fields + ");");
    else
      connection.Execute(std::string(im.Unique ? "CREATE UNIQUE " : "CREATE ") + "INDEX " +
                         bracketName("IDX_" + im.Name) + " ON " + bracketName(table) +
                         "(" + fields + ")");
    return repair::kCrearOk;
  } catch (const Failure& f) {
    logCreation(frm, im, table, f.description());
    return repair::kCrearError;
  }
}

std::string modificaIndice(ui::WindowState& frm, Table& table, const Index& im,
                           Connection& connection) {
  if (frm.cmbTipoBDAct.Text == "Access") return modificaIndiceAccess(frm, table, im, connection);
  return modificaIndiceSQL(frm, table, im, connection);
}

std::string modificaIndiceAccess(ui::WindowState& frm, Table& table, const Index& im,
                                 Connection& connection) {
  return recreate(frm, table.Name, im, connection,
                  "Drop Index " + bracketName(im.Name) + " On " + bracketName(table.Name),
                  [&] { return creaIndiceAccess(frm, table, im); });
}

std::string modificaIndiceSQL(ui::WindowState& frm, Table& table, const Index& im,
                              Connection& connection) {
  return recreate(frm, table.Name, im, connection,
                  "Drop Index " + bracketName(table.Name) + "." + bracketName(im.Name),
                  [&] { return creaIndiceSQL(frm, connection, table.Name, im); });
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
