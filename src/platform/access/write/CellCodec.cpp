/*
 * Turns values from callers into the form each Jet column type holds, then into the bytes a row
 * stores. convertFor checks and normalises a value: ranges, lost decimals, dates read from
 * day-first or ISO text, GUID text, and decimals rounded to the column's scale. When a value does
 * not fit, it fails through doesNotFit with a message that names the value. encodeCellInto expects
 * a value convertFor has made and writes little-endian numbers, padded text, reordered GUID bytes
 * or the 17-byte Jet 4 decimal. numericText reads that decimal back as exact text, and sqlDate
 * reuses the date parser with the month first.
 */
#include "platform/access/write/CellCodec.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::jet {

namespace {

// Used by longValueBytes: a memo longer than this many UTF-16 units is stored uncompressed, even
// in a column that allows compression.
constexpr std::size_t kMaxCompressedMemo = 1024;

// The value as a message can show it: text as text, cut short; bytes only by their count, since
// raw bytes would garble the message.
std::string subject(const Value& v) {
  if (const auto* b = v.bytes()) return "Un valor binario de " + groupedCount(b->size()) + " bytes";
  std::string shown;
  try {
    // Reading a value as text can fail with a Failure; such a value is named in the message as
    // Null.
    shown = v.text();
  } catch (const Failure&) {
    return "El valor Null";
  }
  // A text over 60 UTF-16 units keeps its first 57 plus "...", so what is shown stays at 60.
  if (utf16Length(shown) > 60) shown = leftChars(shown, 57) + "...";
  return "El valor '" + shown + "'";
}

// It never returns, so callers such as numberOf need no return after calling it.
[[noreturn]] void doesNotFit(const Column& c, const Value& v, const std::string& why) {
  fail(subject(v) + " del campo '" + c.name + "' no se puede guardar como " + typeName(c) + ": " +
       why + ". No se ha cambiado nada.");
}

// Binary values are refused by their kind first; any other value that number() cannot read gets
// the same message.
double numberOf(const Column& c, const Value& v) {
  if (v.kind() == Value::Kind::Binary) doesNotFit(c, v, "no es un número");
  try {
    return v.number();
  } catch (const Failure&) {
    doesNotFit(c, v, "no es un número");
  }
}

Value whole(const Column& c, const Value& v, double lo, double hi) {
  const double d = numberOf(c, v);
  if (d != std::trunc(d)) doesNotFit(c, v, "perdería los decimales");
  if (d < lo || d > hi) doesNotFit(c, v, "está fuera del intervalo del tipo");
  return Value(static_cast<long long>(d));
}

// Days from 1899-12-30 of a civil date (Howard Hinnant's algorithm, shifted).
double oleDay(int y, unsigned m, unsigned d) {
  // The year is counted from March, so that a leap day ends it. Tracing 1899-12-30: era 4, yoe
  // 299, doy 304, doe 109511, then 584388 + 109511 - 719468 + 25569 = 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<double>(era * 146097 + static_cast<int>(doe) - 719468 + 25569);
}

// "dd/mm/yyyy[ hh:mm[:ss]]" as the Spanish locale writes dates (month first as Jet's SQL writes
// them), or "yyyy-mm-dd[ hh:mm:ss]".
bool parseDate(const std::string& s, double& ole, bool monthFirst = false) {
  int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
  char s1 = 0, s2 = 0;
  int n = std::sscanf(s.c_str(), "%d%c%d%c%d %d:%d:%d", &a, &s1, &b, &s2, &c, &h, &mi, &se);
  // At least five fields must be read, and both separators must be the same '/' or '-'. Anything
  // else may still be a time alone: "14:30" reads two fields, leaves the seconds at 0 and gives
  // 52200/86400.
  if (n < 5 || s1 != s2 || (s1 != '/' && s1 != '-')) {
    // A time alone.
    if (std::sscanf(s.c_str(), "%d:%d:%d", &h, &mi, &se) >= 2 && h < 24 && mi < 60 && se < 60) {
      ole = (h * 3600 + mi * 60 + se) / 86400.0;
      return true;
    }
    return false;
  }
  // The day comes first by default, so "25/12/2023" is the 25th of December. With dashes and a
  // first number above 31, "2023-12-25" is read year first. With monthFirst, "12/25/2023" also
  // gives December 25.
  int y = c, m = b, d = a;
  if (s1 == '-' && a > 31) y = a, d = c;
  else if (monthFirst) m = a, d = b;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 100 || y > 9999 || h > 23 || mi > 59 || se > 59)
    return false;
  const double day = oleDay(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  const double time = (h * 3600 + mi * 60 + se) / 86400.0;
  // Before day 0 the time is taken away from the negative day number, as OLE dates keep it. So
  // 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  ole = day >= 0 ? day + time : day - time;
  return true;
}

bool hexDigit(char ch, unsigned& out) {
  if (ch >= '0' && ch <= '9') return out = static_cast<unsigned>(ch - '0'), true;
  if (ch >= 'a' && ch <= 'f') return out = static_cast<unsigned>(ch - 'a' + 10), true;
  if (ch >= 'A' && ch <= 'F') return out = static_cast<unsigned>(ch - 'A' + 10), true;
  return false;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the first three groups little endian, as stored.
bool parseGuid(const std::string& s, ByteString& out) {
  std::string hex;
  std::string t = s;
  // The braces are optional, and the dashes must stand at 8, 13, 18 and 23 of the 36 characters.
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
  for (char ch : t)
    if (ch != '-') hex += ch;
  ByteString raw(16);
  for (std::size_t i = 0; i < 16; ++i) {
    unsigned hi, lo;
    if (!hexDigit(hex[2 * i], hi) || !hexDigit(hex[2 * i + 1], lo)) return false;
    raw[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  // The 4-byte group is reversed and the two 2-byte groups are each swapped, while the last 8
  // bytes stay as written. "01020304-0506-0708-…" begins 04 03 02 01 06 05 08 07.
  out = {raw[3], raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6]};
  out.insert(out.end(), raw.begin() + 8, raw.end());
  return true;
}

template <typename T>
void littleEndian(T v, ByteString& out) {
  // The value's in-memory bytes are copied as they are, and `out` is resized to the value's size.
  out.resize(sizeof v);
  std::memcpy(out.data(), &v, sizeof v);
}

// A decimal's magnitude: 128 bits, as stored.
__extension__ typedef unsigned __int128 Magnitude;

// A decimal's digits without the point, `scale` of them after it, and its sign.
struct Decimal {
  // Leading zeros are stripped, so zero has no digits at all.
  std::string digits;
  bool negative = false;
};

// The value with `scale` digits after the point (the rest rounded half away from zero), or
// nothing when it is not a number. A text is read digit by digit, so that no digit is lost.
std::optional<Decimal> decimalOf(const Value& v, std::uint8_t scale) {
  std::string text;
  if (v.kind() == Value::Kind::Text) {
    text = std::string(trimmed(v.text()));
  } else if (const std::int64_t* scaled = v.scaledCurrency()) {
    // A currency is kept scaled by 10000. -12345 gives whole -1 and part -2345, and is written as
    // "-1.2345".
    const std::int64_t whole = *scaled / 10000, part = *scaled % 10000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%04lld", *scaled < 0 ? "-" : "",
                  static_cast<long long>(whole < 0 ? -whole : whole),
                  static_cast<long long>(part < 0 ? -part : part));
    text = buffer;
  } else {
    double d;
    try {
      d = v.number();
    } catch (const Failure&) {
      return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;
    char buffer[400];
    // One digit more than the scale is printed, so that this digit can decide the rounding below.
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(scale) + 1, d);
    text = buffer;
  }
  Decimal out;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) out.negative = text[at++] == '-';
  std::string whole, part;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char ch = text[at];
    // A comma or a point marks the decimals, and a second mark makes the text not a number.
    if (ch == '.' || ch == ',') {
      if (point) return std::nullopt;
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      (point ? part : whole) += ch;
    } else {
      return std::nullopt;
    }
  }
  // A sign with no digits, such as "-", is not a number.
  if (whole.empty() && part.empty()) return std::nullopt;
  // With scale 1, "1.25" gives whole "1" and part "25". Since part[1] is '5', the digits "12"
  // round up to "13", which is 1.3.
  bool up = part.size() > scale && part[scale] >= '5';
  part.resize(scale, '0');
  out.digits = whole + part;
  if (up)
    for (std::size_t i = out.digits.size(); i-- > 0;) {
      if (out.digits[i] != '9') {
        ++out.digits[i];
        up = false;
        break;
      }
      out.digits[i] = '0';
    }
  // A carry through every digit adds a leading 1, so "999" becomes "1000".
  if (up) out.digits.insert(out.digits.begin(), '1');
  out.digits.erase(0, std::min(out.digits.find_first_not_of('0'), out.digits.size()));
  // A value that rounds to zero loses its sign, so "-0.001" at scale 2 is not negative.
  if (out.digits.empty()) out.negative = false;
  return out;
}

// "-12.50" for digits 1250, scale 2.
std::string decimalText(const Decimal& d, std::uint8_t scale) {
  std::string digits = d.digits;
  // The digits are padded so that one digit stands before the point: 5 at scale 2 becomes "005",
  // then "0.05". No digits at scale 0 gives "0".
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  return (d.negative ? "-" : "") + digits;
}

std::string textOf(const Column& c, const Value& v) {
  if (v.kind() == Value::Kind::Binary) doesNotFit(c, v, "no es texto");
  return v.text();
}

}  // namespace

std::string typeName(const Column& c) {
  switch (c.kind()) {
    case ColumnType::Boolean: return "Sí/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Entero";
    case ColumnType::Long: return "Entero largo";
    case ColumnType::Money: return "Moneda";
    case ColumnType::Single: return "Simple";
    case ColumnType::Double: return "Doble";
    case ColumnType::DateTime: return "Fecha/Hora";
    case ColumnType::Binary: return "Binario(" + std::to_string(c.length) + ")";
    // Text lengths count bytes, two per character, so a length of 100 is named Texto(50).
    case ColumnType::Text: return "Texto(" + std::to_string(c.length / 2) + ")";
    case ColumnType::Ole: return "Objeto OLE";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "Id. de réplica";
    case ColumnType::Numeric: return "Decimal";
  }
  // A type outside the switch is named by its raw code.
  return "tipo " + std::to_string(c.type);
}

Value convertFor(const Column& c, const Value& v) {
  // A Null passes through unchanged for every column type.
  if (v.isNull()) return v;
  switch (c.kind()) {
    case ColumnType::Boolean:
      if (v.kind() == Value::Kind::Text) {
        const std::string t = v.text();
        // These words are compared exactly, so letter case matters.
        for (const char* yes : {"Verdadero", "Sí", "Si", "True", "Yes", "-1", "1"})
          if (t == yes) return Value(true);
        for (const char* no : {"Falso", "No", "False", "0"})
          if (t == no) return Value(false);
        doesNotFit(c, v, "no es Sí ni No");
      }
      return Value(numberOf(c, v) != 0);
    case ColumnType::Byte:
      return whole(c, v, 0, 255);
    case ColumnType::Integer:
      return whole(c, v, -32768, 32767);
    case ColumnType::Long:
      return whole(c, v, -2147483648.0, 2147483647.0);
    case ColumnType::Money: {
      // A value that is already currency is kept exactly, without going through a double.
      if (const std::int64_t* scaled = v.scaledCurrency()) return Value::currency(*scaled);
      const double scaled = numberOf(c, v) * 10000.0;
      const double rounded = std::round(scaled);
      // The bound stays below the int64 maximum of about 9.22e18, so the cast below cannot
      // overflow.
      if (std::fabs(rounded) >= 9.2e18) doesNotFit(c, v, "está fuera del intervalo del tipo");
      // The relative tolerance absorbs the binary error of values such as 0.1 × 10000. By
      // contrast, 1.23456 scales to 12345.6, is off by 0.4 from its rounding, and fails.
      if (std::fabs(scaled - rounded) > 1e-6 * std::max(1.0, std::fabs(rounded)))
        doesNotFit(c, v, "tiene más de cuatro decimales");
      return Value::currency(static_cast<std::int64_t>(rounded));
    }
    case ColumnType::Single: {
      const double d = numberOf(c, v);
      if (std::fabs(d) > FLT_MAX) doesNotFit(c, v, "está fuera del intervalo del tipo");
      // The value is rounded to float precision and kept as a double, so it equals what will be
      // stored.
      return Value(static_cast<double>(static_cast<float>(d)));
    }
    case ColumnType::Double:
      return Value(numberOf(c, v));
    case ColumnType::DateTime: {
      double ole;
      if (v.kind() != Value::Kind::Text) {
        ole = numberOf(c, v);
      } else if (!parseDate(v.text(), ole)) {
        doesNotFit(c, v, "no es una fecha");
      }
      // Access's dates run from 1 January 100 to 31 December 9999.
      if (!(ole >= -657434.0 && ole < 2958466.0)) doesNotFit(c, v, "está fuera del intervalo de fechas");
      return Value::date(ole);
    }
    case ColumnType::Text: {
      std::string t = textOf(c, v);
      const std::size_t chars = utf16Length(t);
      // c.length counts bytes, at two per UTF-16 unit.
      if (chars * 2 > c.length)
        doesNotFit(c, v, "tiene " + std::to_string(chars) + " caracteres");
      return Value(std::move(t));
    }
    case ColumnType::Memo:
      return Value(textOf(c, v));
    case ColumnType::Binary:
    case ColumnType::Ole: {
      const auto* b = v.bytes();
      if (!b) doesNotFit(c, v, "no es un valor binario");
      // OLE objects have no size limit here; only Binary columns are held to their length.
      if (c.kind() == ColumnType::Binary && b->size() > c.length)
        doesNotFit(c, v, "tiene " + std::to_string(b->size()) + " bytes");
      return v;
    }
    case ColumnType::Guid: {
      ByteString raw;
      if (v.kind() != Value::Kind::Text || !parseGuid(v.text(), raw))
        doesNotFit(c, v, "no es un identificador");
      // The GUID stays as text, and encodeCellInto parses it again.
      return v;
    }
    case ColumnType::Numeric: {
      if (v.kind() == Value::Kind::Binary) doesNotFit(c, v, "no es un número");
      const auto d = decimalOf(v, c.scale);
      if (!d) doesNotFit(c, v, "no es un número");
      // The precision counts every digit, including those after the point. At precision 5 and
      // scale 2, 1234.5 gives "123450", six digits, and fails with "más de 3 cifras".
      if (d->digits.size() > c.precision)
        doesNotFit(c, v, "tiene más de " + std::to_string(c.precision - c.scale) +
                             " cifras antes de la coma");
      // The decimal is kept as exact text at the column's scale.
      return Value(decimalText(*d, c.scale));
    }
  }
  doesNotFit(c, v, "no se sabe convertir a ese tipo");
}

ByteString encodeCell(const Column& c, const Value& v) {
  ByteString out;
  encodeCellInto(c, v, out);
  return out;
}

// Booleans, memos and OLE objects reach the final fail, as do decimals that are not Jet 4's 17
// fixed bytes.
void encodeCellInto(const Column& c, const Value& v, ByteString& out) {
  switch (c.kind()) {
    case ColumnType::Byte:
      out.assign(1, static_cast<std::uint8_t>(v.number()));
      return;
    case ColumnType::Integer:
      return littleEndian(static_cast<std::int16_t>(v.number()), out);
    case ColumnType::Long:
      return littleEndian(static_cast<std::int32_t>(v.number()), out);
    case ColumnType::Money:
      return littleEndian(*v.scaledCurrency(), out);
    case ColumnType::Single:
      return littleEndian(static_cast<float>(v.number()), out);
    case ColumnType::Double:
    case ColumnType::DateTime:
      return littleEndian(v.number(), out);
    case ColumnType::Text: {
      if (!c.fixed()) {
        // Text of variable length is encoded by encodeColumnText, with the column's own
        // compression setting.
        out = encodeColumnText(v.text(), c.compressedUnicode);
        return;
      }
      out = encodeUnicode(v.text());
      while (out.size() < c.length) out.insert(out.end(), {0x20, 0x00});
      return;
    }
    case ColumnType::Binary: {
      out = *v.bytes();
      if (c.fixed()) out.resize(c.length, 0);
      return;
    }
    case ColumnType::Guid: {
      out.clear();
      // The parse result is not checked here, because convertFor has already accepted the text.
      parseGuid(v.text(), out);
      return;
    }
    case ColumnType::Numeric: {
      // Only as Jet 4 keeps them: Access 2010 keeps them otherwise.
      if (!c.fixed() || c.length != kNumericBytes) break;
      Magnitude magnitude = 0;
      const auto d = decimalOf(v, c.scale);
      // The digits are read into a 128-bit magnitude; with no digits the magnitude is zero.
      for (const char digit : d ? d->digits : std::string()) magnitude = magnitude * 10 + (digit - '0');
      out.assign(kNumericBytes, 0);
      out[0] = d && d->negative ? 0x80 : 0x00;
      // After the sign byte come four 32-bit words, most significant first. A magnitude of 1250
      // gives the words 0, 0, 0, 1250.
      for (int word = 0; word < 4; ++word)
        put32(out.data() + 1 + 4 * word, static_cast<std::uint32_t>(magnitude >> (32 * (3 - word))));
      return;
    }
    default:
      break;
  }
  fail("No se sabe guardar un valor de tipo " + typeName(c) + " en la fila.");
}

std::string numericText(const Bytes& data, std::uint8_t scale) {
  Magnitude magnitude = 0;
  // The words are read in the order encodeCellInto writes them, the first being the most
  // significant.
  for (std::size_t word = 0; word < 4; ++word) magnitude = magnitude << 32 | data.u32(1 + 4 * word);
  Decimal d;
  for (; magnitude > 0; magnitude /= 10) d.digits.insert(d.digits.begin(), static_cast<char>('0' + magnitude % 10));
  // Zero has no digits and so never counts as negative; at scale 2 it is written "0.00".
  d.negative = !d.digits.empty() && (data.u8(0) & 0x80) != 0;
  return decimalText(d, scale);
}

ByteString longValueBytes(const Column& c, const Value& v) {
  if (c.kind() == ColumnType::Ole) return *v.bytes();
  const std::string t = v.text();
  // Compression is used only when the column allows it and the text is at most kMaxCompressedMemo
  // units long.
  return encodeColumnText(t, c.compressedUnicode && utf16Length(t) <= kMaxCompressedMemo);
}

std::optional<double> sqlDate(const std::string& text) {
  double ole;
  // Jet's SQL writes the month first, unlike the day-first default used by convertFor.
  if (!parseDate(text, ole, true)) return std::nullopt;
  return ole;
}

}  // namespace brenik::jet
