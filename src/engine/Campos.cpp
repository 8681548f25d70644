#include <algorithm>

#include "engine/Engine.h"
#include "platform/TSqlDefault.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "repair/VariosAux.h"
#include "util/Text.h"

namespace brenik {

using namespace platform;

namespace {

// True when the model's default, in its T-SQL form, is the one the SQL Server target keeps
// (written as the server rewrites it: "Now()" is kept as "getdate()", "0" as "(0)").
bool sameOnServer(const std::string& model, const std::string& target) {
  const auto converted = tsqlDefault(model);
  return converted && comparableDefault(*converted) == comparableDefault(target);
}

// A yes/no property as a program reads it.
ReportValue flag(const Value& value) {
  if (value.isNull() || value.isEmpty()) return {};
  if (value.kind() == Value::Kind::Text) return value.text();
  return value.boolean();
}

// Both columns carry the zero-length attribute.
bool zeroLengthComparable(const Column& fM, const Column& fA) {
  return fM.HasProperty(prop::AllowZeroLength) && fA.HasProperty(prop::AllowZeroLength);
}

}  // namespace

std::string dimeTexto(const Value& value, int length) {
  if (value.isNull()) return {};
  const std::string text = value.text();
  return length == -1 ? text : leftChars(text, static_cast<std::size_t>(std::max(length, 0)));
}

std::string Engine::dimeDefault(const std::string& Tabla, const Column& fld, const Connection& cn,
                                int BD) {
  const std::string kind = BD == 1 ? frm_.cmbTipoBDMod.Text
                           : BD == 0 ? frm_.cmbTipoBDAct.Text
                                     : std::string();
  if (kind == "Access")
    return fld.HasProperty(prop::Default) ? dimeTexto(fld.Property(prop::Default), -1) : "";
  if (kind != "SQL Server") return {};
  try {
    Recordset rs;
    rs.Open(
        "SELECT COLUMN_NAME , DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE From "
        "INFORMATION_SCHEMA.COLUMNS Where TABLE_SCHEMA = SCHEMA_NAME() And TABLE_NAME = ? "
        "And COLUMN_NAME=?",
        cn, adOpenStatic, adLockReadOnly, -1, {Value(Tabla), Value(fld.Name)});
    if (rs.Eof()) return {};
    // SQL Server keeps a default in parentheses: ('abc') or ((0)).
    std::string text = dimeTexto(rs.Fields("COLUMN_DEFAULT"), -1);
    rs.Close();
    if (!text.empty()) text.pop_back();
    if (!text.empty()) text.erase(0, 1);
    return text == "''" ? std::string() : text;
  } catch (const Failure& f) {
    frm_.appendError("Error leyendo el valor por defecto del campo '" + fld.Name +
                         "' en tabla '" + Tabla + "'",
                     f.description());
    return {};
  }
}

std::string Engine::ModifFld(const Column& fA, const Column& fM, const std::string& Tabla,
                             Connection& cnAct) {
  try {
    std::string sql = "ALTER TABLE " + bracketName(Tabla) + " ALTER COLUMN " +
                      bracketName(fA.Name) + " " + dimeTipoSQL(frm_, fM.Type);
    // Text and binary types carry their size: without it a fixed one would be cut to one.
    if (fM.Type == adType::VarWChar || fM.Type == adType::WChar || fM.Type == adType::Binary ||
        fM.Type == adType::VarBinary)
      sql += "(" + std::to_string(fM.DefinedSize) + ")";
    if (fM.Type == adType::Numeric && fM.Precision > 0)
      sql += "(" + std::to_string(fM.Precision) + "," + std::to_string(fM.NumericScale) + ")";
    if (!fM.Property(prop::Nullable).boolean()) sql += " NOT NULL";
    cnAct.ExecuteRepair(sql);
    return repair::kModificarOk;
  } catch (const Failure& f) {
    frm_.appendError("Error modificando campo '" + fM.Name + "' en tabla '" + Tabla + "'",
                     f.description());
    return repair::kModificarError;
  }
}

void Engine::comparaCampos(Table& tdM, Table& tdA, std::string& sDif) {
  // Nothing in a run changes the model, so its columns are walked as they are. A field repair
  // reads the target's table again, into a new object: with one ticked, the table is looked
  // up again for every field.
  const bool repairs = frm_.chkRepFldNew.Value == 1 || frm_.chkRepFldModif.Value == 1 ||
                       frm_.chkRepCeroSN.Value == 1 || frm_.chkRepDef.Value == 1;
  const Table* target = tablaActual(tdM.Name, db_.catAct, db_.cnAct);
  for (const auto& fM : tdM.Columns()) {
    if (repairs) target = tablaActual(tdM.Name, db_.catAct, db_.cnAct);
    const std::shared_ptr<Column> fA = target ? target->Columns().FindPtr(fM->Name) : nullptr;
    const bool present = fA != nullptr;
    bool modified = false;
    bool zeroLengthDiffers = false;
    bool defaultDiffers = false;
    std::string defaultM, creation, modification;
    std::vector<ReportProperty> properties;  // for the report's observer only
    if (present) {
      modified = dimeTipo(fM->Type) != dimeTipo(fA->Type);
      if (report_.on()) properties = fieldProperties(fM.get(), fA.get());

      // Zero-length attribute, where both columns carry it.
      if (frm_.chkMCeroSN.Value == 0 && fA->Type != adType::Boolean && zeroLengthComparable(*fM, *fA)) {
        const Value& zeroLengthM = fM->Property(prop::AllowZeroLength);
        const Value& zeroLengthA = fA->Property(prop::AllowZeroLength);
        zeroLengthDiffers = !(zeroLengthA == zeroLengthM);
        // The target's value is taken before the copy changes it.
        if (report_.on())
          properties.push_back({"CeroSN", flag(zeroLengthM), flag(zeroLengthA), {}});
        if (zeroLengthDiffers && frm_.chkRepCeroSN.Value == 1) {
          const std::string copy = copyZeroLength(*fM, *fA, tdM.Name);
          if (report_.on()) properties.back().outcome = shown(copy);
        }
      }

      if (frm_.chkDef.Value == 1 && fM->Type != adType::Boolean) {
        defaultM = dimeDefault(tdM.Name, *fM, db_.cnMod, 1);
        const std::string defaultA = dimeDefault(tdM.Name, *fA, db_.cnAct, 0);
        std::string copy;
        if (defaultM != defaultA &&
            !(frm_.cmbTipoBDAct.Text == "SQL Server" && sameOnServer(defaultM, defaultA))) {
          if (frm_.chkRepDef.Value == 1)
            copy = copyProperty(*fM, *fA, prop::Default, tdM.Name) ? repair::kModificarOk
                                                                   : repair::kModificarError;
          defaultDiffers = true;
        }
        if (report_.on()) properties.push_back({"Defecto", defaultM, defaultA, shown(copy)});
      }

      if (fM->Type != adType::Boolean && fM->Type != adType::LongVarWChar &&
          fM->Type != adType::LongVarBinary && fM->DefinedSize != fA->DefinedSize)
        modified = true;
    }
    const bool zeroLengthOnly = zeroLengthDiffers && !modified;
    modified = modified || zeroLengthDiffers;

    std::string begin;
    if (!present) {
      begin = "   Campo Nuevo: ";
      if (frm_.chkRepFldNew.Value == 1) creation = creaCampo(frm_, tdA, *fM, db_.catAct);
    } else if (modified) {
      // The alter statement cannot carry the zero-length attribute, so it is copied as well;
      // a field that differs only in it is not altered (that would be refused on an indexed
      // field).
      if (frm_.chkRepFldModif.Value == 1) {
        if (!zeroLengthOnly) modification = ModifFld(*fA, *fM, tdM.Name, db_.cnAct);
        // A yes/no field's attribute was not compared; now that it has the model's type, the
        // next run compares it, so it is copied now.
        if (modification == repair::kModificarOk && frm_.chkMCeroSN.Value == 0 &&
            fA->Type == adType::Boolean && fM->Type != adType::Boolean &&
            zeroLengthComparable(*fM, *fA) &&
            !(fM->Property(prop::AllowZeroLength) == fA->Property(prop::AllowZeroLength)))
          zeroLengthDiffers = true;
        if (zeroLengthDiffers && modification != repair::kModificarError)
          modification = copyZeroLength(*fM, *fA, tdM.Name);
      }
      begin = "   Campo Modif: ";
    }
    if (!present || modified || defaultDiffers) {
      const std::string outcome = shown(creation) + shown(modification);
      std::string line = begin + "'" + fM->Name + "' " + dimeDescCampo(*fM) + "   " + outcome;
      if (defaultDiffers) line += "  Defaul: " + defaultM;
      sDif += line + "\r\n";
      if (report_.on())
        report_.add({{},
                     !present   ? "campo_nuevo"
                     : modified ? "campo_modificado"
                                : "campo_valor_defecto",
                     fM->Name, present ? std::move(properties) : fieldProperties(fM.get(), nullptr),
                     outcome, line});
    }
  }

  const Table* model = tablaActual(tdA.Name, db_.catMod, db_.cnMod);
  for (const auto& fA : tdA.Columns().list()) {
    if (model && model->Columns().Find(fA->Name)) continue;
    std::string outcome;
    if (frm_.chkRepFldElim.Value == 1) outcome = eliminaCampo(frm_, tdA.Name, fA->Name, db_.cnAct);
    const std::string line = "   Campo Elim: '" + fA->Name + "'   " + shown(outcome);
    sDif += line + "\r\n";
    if (report_.on())
      report_.add({{}, "campo_eliminado", fA->Name, fieldProperties(nullptr, fA.get()),
                   shown(outcome), line});
  }
}

bool Engine::copyProperty(const Column& fM, Column& fA, const std::string& name,
                          const std::string& tabla) {
  // A refused copy is logged, and the comparison goes on with the next field.
  try {
    fA.SetProperty(name, fM.Property(name));
    return true;
  } catch (const Failure& f) {
    frm_.appendError("Error modificando campo '" + fM.Name + "' en tabla '" + tabla + "'",
                     f.description());
    return false;
  }
}

std::string Engine::copyZeroLength(const Column& fM, Column& fA, const std::string& tabla) {
  return copyProperty(fM, fA, prop::AllowZeroLength, tabla) ? repair::kModificarOk
                                                             : repair::kModificarError;
}

}  // namespace brenik
