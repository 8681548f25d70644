#include "platform/access/Values.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/access/LongValue.h"
#include "platform/access/TableDef.h"
#include "platform/access/Text.h"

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
  requireSize(data, 17);
  double magnitude = 0;
  for (int word = 0; word < 4; ++word)
    magnitude = magnitude * 4294967296.0 +
                static_cast<double>(data.u32(1 + 4 * static_cast<std::size_t>(word)));
  const double value = magnitude / std::pow(10.0, scale);
  return (data.u8(0) & 0x80) ? -value : value;
}

}  // namespace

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
  return Value::binary({data.data(), data.data() + data.size()});
}

}  // namespace brenik::jet
