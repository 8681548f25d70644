#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "util/Text.h"

namespace brenik {

using namespace platform;

std::string eliminaTabla(ui::WindowState& frm, const std::string& name, Connection& connection) {
  try {
    connection.ExecuteRepair("DROP TABLE " + bracketName(name));
    return repair::kEliminarOk;
  } catch (const Failure& f) {
    frm.appendError("Error eliminando tabla '" + name + "'", f.description());
    return repair::kEliminarError;
  }
}

std::string eliminaCampo(ui::WindowState& frm, const std::string& tabla, const std::string& campo,
                         Connection& connection) {
  try {
    connection.ExecuteRepair("ALTER TABLE " + bracketName(tabla) + " DROP COLUMN " +
                       bracketName(campo));
    return repair::kEliminarOk;
  } catch (const Failure& f) {
    frm.appendError("Error eliminando campo '" + campo + "' en tabla '" + tabla + "'",
                    f.description());
    return repair::kEliminarError;
  }
}

std::string creaCampo(ui::WindowState& frm, Table& table, const Column& column,
                      const Catalog& catalog) {
  try {
    // Made as a plain field, it would hold nothing where the model computes a value.
    if (column.Calculated)
      throw Failure(err::kRefused, "El campo '" + column.Name + "' es calculado (Access 2010 o "
                                        "posterior): este programa no crea campos calculados.");
    auto col = std::make_shared<Column>();
    col->Name = column.Name;
    col->Type = column.Type;
    col->DefinedSize = column.DefinedSize;
    col->Precision = column.Precision;
    col->NumericScale = column.NumericScale;
    col->SetParentCatalog(catalog);
    col->SetProperty(prop::AutoIncrement, column.Property(prop::AutoIncrement));
    if (col->Type != adType::Boolean)
      col->SetProperty(prop::Nullable, column.Property(prop::Nullable));
    col->SetProperty(prop::Default, column.Property(prop::Default));
    // The zero-length attribute too, where both databases have it: without it the next run
    // that compares it would find the field just made modified.
    if (column.HasProperty(prop::AllowZeroLength) && col->HasProperty(prop::AllowZeroLength))
      col->SetProperty(prop::AllowZeroLength, column.Property(prop::AllowZeroLength));
    table.AppendColumn(col);
    return repair::kCrearOk;
  } catch (const Failure& f) {
    frm.appendError("Error creando campo '" + column.Name + "' en tabla '" + table.Name + "'",
                    f.description());
    return repair::kCrearError;
  }
}

int dimeTipo(int type) { return type == adType::DBTimeStamp ? adType::Date : type; }

std::string dimeDescCampo(const Column& column) {
  const std::string mark = column.Attributes == adColNullable ? "  0" : "  !0";
  switch (column.Type) {
    case adType::SmallInt: return "Int";
    case adType::Integer: return "Long";
    case adType::Single: return "Sing";
    case adType::Double: return "Doub";
    case adType::Date: return "Fecha";
    case adType::Boolean: return "SN";
    case adType::VarWChar: return "Texto(" + std::to_string(column.DefinedSize) + ")" + mark;
    case adType::LongVarWChar: return "Memo" + mark;
    default: return {};
  }
}

std::string dimeTipoSQL(const ui::WindowState& frm, int type) {
  struct Names {
    int type;
    const char* access;
    const char* sqlServer;
  };
  static const Names kNames[] = {
      {adType::SmallInt, "smallint", "smallint"},
      {adType::Integer, "long", "int"},
      {adType::Single, "Single", "real"},
      {adType::Double, "double", "float"},
      {adType::Currency, "currency", "money"},
      {adType::Date, "date", "datetime"},
      {adType::DBTimeStamp, "datetime", "datetime"},
      {adType::Boolean, "YesNo", "bit"},
      {adType::TinyInt, "byte", "tinyint"},
      {adType::Guid, "guid", "uniqueidentifier"},
      {adType::Binary, "binary", "binary"},
      {adType::VarBinary, "varbinary", "varbinary"},
      {adType::LongVarBinary, "longbinary", "varbinary(max)"},
      {adType::Numeric, "decimal", "decimal"},
      {adType::WChar, "char", "nchar"},
      {adType::VarWChar, "text", "nvarchar"},
      // text and image are deprecated, and text loses what the server's code page lacks.
      {adType::LongVarWChar, "Memo", "nvarchar(max)"},
  };
  const std::string& kind = frm.cmbTipoBDAct.Text;
  for (const auto& n : kNames) {
    if (n.type != type) continue;
    if (kind == "Access") return n.access;
    if (kind == "SQL Server") return n.sqlServer;
  }
  return {};
}

}  // namespace brenik
