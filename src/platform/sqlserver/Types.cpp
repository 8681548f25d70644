/*
 * Maps between SQL Server column types and ADO type numbers: adoType classifies a server type by
 * name and length, and definedSize, attributes and typeText derive the rest from that same
 * description, while typeTextFor goes the other way, from a catalog column to the T-SQL type of a
 * new column. Names are compared in upper case, so any casing of the server's type name works.
 */
#include "platform/sqlserver/Types.h"

#include <cctype>

#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace adType = platform::adType;

namespace {

constexpr int adBigInt = 20, adVariant = 12, adChar = 129, adWChar = 130;

// Width of the text that the SQL Server 2000 view of a date or time type gives.
long timeTextWidth(long base, int scale) { return base + (scale > 0 ? scale + 1 : 0); }

}  // namespace

int adoType(const ServerColumnType& t) {
  const std::string n = upper(t.name);
  // A maxLength of -1 marks (max), which switches varchar, nvarchar and varbinary to their long
  // ADO types.
  const bool max = t.maxLength == -1;
  if (n == "INT") return adType::Integer;
  if (n == "SMALLINT") return adType::SmallInt;
  if (n == "TINYINT") return adType::TinyInt;
  if (n == "BIGINT") return adBigInt;
  if (n == "BIT") return adType::Boolean;
  if (n == "REAL") return adType::Single;
  if (n == "FLOAT") return adType::Double;
  if (n == "MONEY" || n == "SMALLMONEY") return adType::Currency;
  if (n == "DECIMAL" || n == "NUMERIC") return adType::Numeric;
  if (n == "DATETIME" || n == "SMALLDATETIME") return adType::DBTimeStamp;
  // These four types are reported as VarWChar, text in the older view, and sized by their text
  // width.
  if (n == "DATE" || n == "TIME" || n == "DATETIME2" || n == "DATETIMEOFFSET")
    return adType::VarWChar;
  if (n == "UNIQUEIDENTIFIER") return adType::Guid;
  if (n == "CHAR") return adChar;
  if (n == "NCHAR") return adWChar;
  if (n == "VARCHAR") return max ? adType::LongVarChar : adType::VarChar;
  if (n == "NVARCHAR" || n == "SYSNAME") return max ? adType::LongVarWChar : adType::VarWChar;
  if (n == "TEXT") return adType::LongVarChar;
  if (n == "NTEXT" || n == "XML") return adType::LongVarWChar;
  if (n == "BINARY" || n == "TIMESTAMP" || n == "ROWVERSION") return adType::Binary;
  if (n == "VARBINARY") return max ? adType::LongVarBinary : adType::VarBinary;
  if (n == "SQL_VARIANT") return adVariant;
  // image, and the CLR types (geometry, geography, hierarchyid) seen as bytes.
  return adType::LongVarBinary;
}

long definedSize(const ServerColumnType& t) {
  const std::string n = upper(t.name);
  // The switch runs on the ADO type, so a name that adoType folds into another type takes that
  // type's size; date and time names are told apart again by name.
  switch (adoType(t)) {
    case adType::Boolean:
    case adType::TinyInt:
      return 1;
    case adType::SmallInt:
      return 2;
    case adType::Integer:
    case adType::Single:
      return 4;
    case adType::Double:
    case adType::Currency:
    case adType::DBTimeStamp:
    case adBigInt:
      return 8;
    case adType::Guid:
      return 16;
    case adType::Numeric:
      return 19;  // the size of an OLE DB numeric value, as for Access
    case adType::LongVarChar:
    case adType::LongVarWChar:
    case adType::LongVarBinary:
      return 0;
    case adVariant:
      return 8016;
    case adType::VarWChar:
    case adWChar:
      if (n == "DATE") return 10;
      // Widths grow by the scale plus one for the decimal point: time(3) gives 8 + 4 = 12,
      // datetime2(7) gives 19 + 8 = 27.
      if (n == "TIME") return timeTextWidth(8, t.scale);
      if (n == "DATETIME2") return timeTextWidth(19, t.scale);
      if (n == "DATETIMEOFFSET") return timeTextWidth(26, t.scale);
      // nvarchar(50) has maxLength 100, reported as 50.
      return t.maxLength / 2;  // two bytes a character
    default:
      return t.maxLength;  // char, varchar, binary, varbinary: bytes
  }
}

int attributes(int type, bool nullable) {
  const bool variable = type == adType::VarChar || type == adType::VarWChar ||
                        type == adType::VarBinary || type == adType::LongVarChar ||
                        type == adType::LongVarWChar || type == adType::LongVarBinary;
  // Variable-length and long types get no adColFixed bit; every other type does.
  return (variable ? 0 : platform::adColFixed) | (nullable ? platform::adColNullable : 0);
}

std::string typeText(const ServerColumnType& t) {
  const std::string n = upper(t.name);
  // The original name lowercased, so any case the server reports writes the same.
  const std::string lower = [&] {
    std::string s = t.name;
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  const auto length = [&](long units) {
    // For a (max) type the units are ignored: nvarchar with maxLength -1 gives "nvarchar(max)",
    // with 100 gives "nvarchar(50)".
    return lower + "(" + (t.maxLength == -1 ? std::string("max") : std::to_string(units)) + ")";
  };
  if (n == "NVARCHAR" || n == "NCHAR") return length(t.maxLength / 2);
  if (n == "VARCHAR" || n == "CHAR" || n == "VARBINARY" || n == "BINARY")
    return length(t.maxLength);
  if (n == "DECIMAL" || n == "NUMERIC")
    return lower + "(" + std::to_string(t.precision) + "," + std::to_string(t.scale) + ")";
  if (n == "TIME" || n == "DATETIME2" || n == "DATETIMEOFFSET")
    return lower + "(" + std::to_string(t.scale) + ")";
  // Fixed types, and names not listed, are written bare in lower case, such as "int" or
  // "datetime".
  return lower;
}

std::string typeTextFor(const platform::Column& c) {
  const auto sized = [&](const char* name) {
    // A sized type needs a positive DefinedSize; zero or less refuses the column rather than
    // writing "(0)".
    if (c.DefinedSize <= 0)
      throw Failure(err::kRefused, "Tamaño no válido para el campo '" + c.Name + "'.");
    return std::string(name) + "(" + std::to_string(c.DefinedSize) + ")";
  };
  switch (c.Type) {
    case adType::SmallInt:
      return "smallint";
    case adType::Integer:
      return "int";
    case adType::Single:
      return "real";
    case adType::Double:
      return "float";
    case adType::Currency:
      return "money";
    case adType::Date:
    case adType::DBTimeStamp:
      return "datetime";
    case adType::Boolean:
      return "bit";
    case adType::TinyInt:
      return "tinyint";
    case adBigInt:
      return "bigint";
    case adType::Guid:
      return "uniqueidentifier";
    case adType::Numeric:
      // Without a precision (a model that does not say) SQL Server's own default.
      return c.Precision > 0 ? "decimal(" + std::to_string(c.Precision) + "," +
                                   std::to_string(c.NumericScale) + ")"
                             : "decimal(18,0)";
    case adType::VarChar:
      return sized("varchar");
    case adType::VarWChar:
      return sized("nvarchar");
    case adChar:
      return sized("char");
    case adWChar:
      return sized("nchar");
    case adType::Binary:
      return sized("binary");
    case adType::VarBinary:
      return sized("varbinary");
    // text, ntext and image are deprecated, and text loses what its code page lacks.
    case adType::LongVarChar:
      return "varchar(max)";
    case adType::LongVarWChar:
      return "nvarchar(max)";
    case adType::LongVarBinary:
      return "varbinary(max)";
    default:
      // Any other ADO type number, including adVariant, has no T-SQL form here and fails.
      throw Failure(-2147217876L, "Tipo de datos no válido para el campo '" + c.Name + "'.");
  }
}

}  // namespace brenik::sqlserver
