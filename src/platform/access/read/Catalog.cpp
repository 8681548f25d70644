#include "platform/access/read/Catalog.h"

namespace brenik::jet {

void applyResultTypes(TableDef& table, const CatalogObject& o) {
  for (Column& c : table.columns) {
    if (!c.calculated) continue;
    const Value type = o.properties.value(c.name, "ResultType");
    if (type.kind() == Value::Kind::Integer) c.resultType = static_cast<std::uint8_t>(type.number());
  }
}

int adoType(const Column& c) {
  switch (c.valueKind()) {
    case ColumnType::Boolean:
      return 11;  // adBoolean
    case ColumnType::Byte:
      return 17;  // adUnsignedTinyInt
    case ColumnType::Integer:
      return 2;  // adSmallInt
    case ColumnType::Long:
      return 3;  // adInteger
    case ColumnType::Money:
      return 6;  // adCurrency
    case ColumnType::Single:
      return 4;  // adSingle
    case ColumnType::Double:
      return 5;  // adDouble
    case ColumnType::DateTime:
      return 7;  // adDate
    case ColumnType::Binary:
      return c.fixed() ? 128 : 204;  // adBinary, adVarBinary
    case ColumnType::Text:
      return c.fixed() ? 130 : 202;  // adWChar, adVarWChar
    case ColumnType::Ole:
      return 205;  // adLongVarBinary
    case ColumnType::Memo:
      return 203;  // adLongVarWChar
    case ColumnType::Guid:
      return 72;  // adGUID
    case ColumnType::Numeric:
      return 131;  // adNumeric
  }
  switch (c.valueType()) {
    case acetype::kComplex:
      return 136;  // adChapter: the values are rows of a hidden table
    case acetype::kBigInt:
      return 20;  // adBigInt
    case acetype::kExtDate:
      return 135;  // adDBTimeStamp, as SQL Server's datetime2
  }
  return 0;  // adEmpty: a type this reader does not know
}

}  // namespace brenik::jet
