#include "platform/access/read/Values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/access/format/ExtendedDate.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/read/TableDef.h"

namespace brenik::jet {

namespace {

void requireSize(const Bytes& data, std::size_t size) {
  if (data.size() < size)
    data.fail("un campo de " + std::to_string(data.size()) + " bytes donde se esperaban " +
              std::to_string(size));
}

// Sign byte, then a 128-bit magnitude stored as four little-endian 32-bit words, most
// significant word first. Kept as a double: the value type has no decimal.
double numericValue(const Bytes& data, std::uint8_t scale) {
  requireSize(data, kNumericBytes);
  double magnitude = 0;
  for (int word = 0; word < 4; ++word)
    magnitude = magnitude * 4294967296.0 +
                static_cast<double>(data.u32(1 + 4 * static_cast<std::size_t>(word)));
  const double value = magnitude / std::pow(10.0, scale);
  return (data.u8(0) & 0x80) ? -value : value;
}

constexpr std::size_t kCalcLength = 16;  // where a calculated value's length is
constexpr std::size_t kCalcValue = 20;

// A calculated decimal: length (2), scale, sign, then up to 16 bytes of magnitude in an order
// of its own: a leading 4-byte group reversed, then 8-byte groups each reversed.
double calculatedNumeric(const Bytes& data) {
  requireSize(data, 4);
  const std::size_t stored = data.u16(0);
  std::size_t count = (stored > 0 ? stored : data.size() - 2) - 2;
  count = std::min<std::size_t>(count / 4 * 4, 16);
  const Bytes bytes = data.sub(4, count);
  double magnitude = 0;
  std::size_t at = 0;
  for (const std::size_t group : {count % 8, std::size_t{8}, std::size_t{8}}) {
    if (at + group > count) break;
    for (std::size_t k = group; k-- > 0;) magnitude = magnitude * 256.0 + bytes.u8(at + k);
    at += group;
  }
  const double value = magnitude / std::pow(10.0, data.u8(2));
  return data.u8(3) ? -value : value;
}

}  // namespace

Value decodeCalculated(const Column& c, const Bytes& data, bool unicode, Pager& pager) {
  const ColumnType kind = c.valueKind();
  std::vector<std::uint8_t> longValue;
  Bytes wrapped = data;
  if (kind == ColumnType::Memo || kind == ColumnType::Ole) {
    longValue = readLongValue(pager, data);
    wrapped = Bytes(longValue.data(), longValue.size(), data.page(), data.what());
  }
  requireSize(wrapped, kCalcValue);
  const std::size_t length =
      std::min<std::size_t>(wrapped.u32(kCalcLength), wrapped.size() - kCalcValue);
  const Bytes value = wrapped.sub(kCalcValue, length);
  // A result that is null (a date computed from a null date) is stored present and empty; an
  // empty text result cannot be told from a null one, and reads as an empty text.
  if (length == 0 && kind != ColumnType::Text && kind != ColumnType::Memo) return Value::null();
  switch (kind) {
    case ColumnType::Boolean:  // in the value, not in the null mask
      requireSize(value, 1);
      return Value(value.u8(0) != 0);
    case ColumnType::Numeric:
      return Value(calculatedNumeric(value));
    default:
      // Memo and OLE results are already the bytes themselves.
      return decodeValue(c.valueType(), value, unicode, c.scale, nullptr);
  }
}

std::string guidText(const std::uint8_t* b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(le32(b)), static_cast<unsigned>(le16(b + 4)),
                static_cast<unsigned>(le16(b + 6)), b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return buf;
}

Value decodeValue(std::uint8_t type, const Bytes& data, bool unicode, std::uint8_t scale,
                  Pager* pager) {
  switch (static_cast<ColumnType>(type)) {
    case ColumnType::Boolean:
      requireSize(data, 1);
      return Value(data.u8(0) != 0);
    case ColumnType::Byte:
      requireSize(data, 1);
      return Value(static_cast<int>(data.u8(0)));
    case ColumnType::Integer:
      requireSize(data, 2);
      return Value(static_cast<int>(data.i16(0)));
    case ColumnType::Long:
      requireSize(data, 4);
      return Value(static_cast<long>(data.i32(0)));
    case ColumnType::Money:
      requireSize(data, 8);
      return Value::currency(data.i64(0));
    case ColumnType::Single:
      requireSize(data, 4);
      return Value(static_cast<double>(data.f32(0)));
    case ColumnType::Double:
      requireSize(data, 8);
      return Value(data.f64(0));
    case ColumnType::DateTime:
      requireSize(data, 8);
      return Value::date(data.f64(0));
    case ColumnType::Text:
      return Value(decodeText(unicode, data.data(), data.size()));
    case ColumnType::Memo:
      if (!pager) return Value(decodeText(unicode, data.data(), data.size()));
      {
        const auto bytes = readLongValue(*pager, data);
        return Value(decodeText(unicode, bytes.data(), bytes.size()));
      }
    case ColumnType::Ole:
      if (pager) return Value::binary(readLongValue(*pager, data));
      break;
    case ColumnType::Guid:
      requireSize(data, 16);
      return Value(guidText(data.data()));
    case ColumnType::Numeric:
      return Value(numericValue(data, scale));
    case ColumnType::Binary:
      break;
  }
  switch (type) {
    case acetype::kBigInt:
      requireSize(data, 8);
      return Value(static_cast<long long>(data.i64(0)));
    case acetype::kExtDate:  // kept as exact text: the value type holds no 100 ns dates
      return Value(extendedDateText(data));
    case acetype::kComplex:  // the key of the value's rows in the hidden table
      requireSize(data, 4);
      return Value(static_cast<long>(data.i32(0)));
  }
  return Value::binary({data.data(), data.data() + data.size()});
}

}  // namespace brenik::jet
