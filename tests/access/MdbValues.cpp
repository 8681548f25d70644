#include "MdbValues.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/access/read/Values.h"

namespace brenik::jet::test {

std::string accessTypeName(const Column& c) {
  switch (c.kind()) {
    case ColumnType::Boolean:
      return "Boolean";
    case ColumnType::Byte:
      return "Byte";
    case ColumnType::Integer:
      return "Integer";
    case ColumnType::Long:
      return "Long Integer";
    case ColumnType::Money:
      return "Currency";
    case ColumnType::Single:
      return "Single";
    case ColumnType::Double:
      return "Double";
    case ColumnType::DateTime:
      return "DateTime";
    case ColumnType::Binary:
      return "Binary";
    case ColumnType::Text:
      return "Text";
    case ColumnType::Ole:
      return "OLE";
    case ColumnType::Memo:
      return "Memo/Hyperlink";
    case ColumnType::Guid:
      return "Replication ID";
    case ColumnType::Numeric:
      return "Numeric";
  }
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "Unknown_%04x", c.type);
  return unknown;
}

namespace {

// mdbtools writes each UTF-16 unit of a character beyond U+FFFF (an emoji) as '?'.
std::string mdbtoolsText(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xF8) == 0xF0) {
      out += "??";
      i += 3;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

}  // namespace

bool isTrue(const Value& v) { return v.kind() == Value::Kind::Boolean && v.boolean(); }

std::string hex(const Value& v, bool upToZero) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v.text()) {
    if (c == 0 && upToZero) break;
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string dateText(double ole) {
  // The time counts forward from the day, also before 1899.
  long long days = static_cast<long long>(ole);
  long long seconds = std::llround(std::fabs(ole - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  long long z = days - 25569 + 719468;  // civil date from days since 1970 (H. Hinnant)
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

std::string mdbtoolsGuid(std::string g) { return g.size() == 38 ? g.erase(24, 1) : g; }

std::string mdbSchemaDefault(const std::string& stored) {
  if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') {
    std::string out = "'";
    for (const char c : stored.substr(1, stored.size() - 2)) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
      out += static_cast<unsigned char>(c) < 32 ? std::string(octal)
             : c == '\''                        ? std::string("''")
                                                : std::string(1, c);
    }
    return out + "'";
  }
  if (stored == "Yes") return "TRUE";
  if (stored == "No") return "FALSE";
  std::string lower = stored;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "date()" ? "Date()" : stored;
}

bool sameField(const Column& c, const Value& ours, const std::string& theirs) {
  // mdbtools reads a calculated value's wrapper as if it were the value.
  if (c.calculated) return true;
  if (c.kind() == ColumnType::Boolean) return theirs == (isTrue(ours) ? "1" : "0");
  if (ours.isNull()) return theirs == "<NULL>";
  // mdb-export writes a present field of zero length as a null.
  if (theirs == "<NULL>" &&
      (ours.kind() == Value::Kind::Text || ours.kind() == Value::Kind::Binary) &&
      ours.text().empty())
    return true;
  switch (c.kind()) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
      return ours.text() == theirs;
    case ColumnType::Guid: {
      // In hex mode mdb-export writes in hex the GUID's text in its own form.
      const std::string g = mdbtoolsGuid(ours.text());
      return hex(Value::binary({g.begin(), g.end()}), false) == theirs;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
      // Some stored texts end in a zero character, where mdbtools' C strings stop.
      return mdbtoolsText(ours.text().substr(0, ours.text().find('\0'))) == theirs;
    case ColumnType::Money: {
      char buf[64];
      const long long scaled = std::llround(ours.number() * 10000);
      std::snprintf(buf, sizeof buf, "%s%lld.%04lld", scaled < 0 ? "-" : "",
                    std::llabs(scaled) / 10000, std::llabs(scaled) % 10000);
      return buf == theirs;
    }
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Numeric: {
      const double t = std::strtod(theirs.c_str(), nullptr);
      return std::fabs(ours.number() - t) <= 1e-6 * std::max(1.0, std::fabs(t));
    }
    case ColumnType::DateTime:
      // mdbtools formats no date before 30 December 1899 or after day 1,000,000 (about 4637):
      // it prints an empty time, day zero of 1900.
      if (ours.number() < 0 || ours.number() > 1e6) return theirs == "1900-01-00 00:00:00";
      return dateText(ours.number()) == theirs;
    case ColumnType::Binary: {
      // mdb-export passes short binary fields through C strings: they end at a zero byte,
      // and one that starts with it comes out as a null.
      const std::string h = hex(ours, true);
      return (h.empty() ? "<NULL>" : h) == theirs;
    }
    case ColumnType::Ole:
      return hex(ours, false) == theirs;
    case ColumnType::Boolean:
      break;
  }
  // Attachments and multi-valued fields: the key of their rows in the hidden table.
  if (c.type == acetype::kComplex) return ours.text() == theirs;
  return true;  // types mdbtools does not decode
}

bool sameRow(const TableDef& t, const Row& ours, const std::vector<std::string>& theirs,
             const std::vector<bool>& skip) {
  if (theirs.size() != t.columns.size()) return false;
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    if (!(c < skip.size() && skip[c]) && !sameField(t.columns[c], ours[c], theirs[c])) return false;
  return true;
}

std::string describe(const Row& row) {
  std::string out;
  for (const Value& v : row) {
    if (!out.empty()) out += " | ";
    out += v.isNull() ? "<NULL>" : v.kind() == Value::Kind::Binary ? "<binario>" : v.text();
  }
  return out;
}

}  // namespace brenik::jet::test
