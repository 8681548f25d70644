// Decimal values as a row stores them: read digit by digit, rounded to the field's scale, kept
// whole up to 28 digits, in the bytes Access writes.
#include <gtest/gtest.h>

#include <optional>

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/write/CellCodec.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

Column decimal(std::uint8_t precision, std::uint8_t scale) {
  return columnFor({ColumnType::Numeric, 0, false, false, precision, scale}, "D");
}

TEST(JetCellCodec, DecimalsKeepEveryDigitAndRoundHalfAwayFromZero) {
  struct Case {
    Value value;
    std::uint8_t precision, scale;
    std::optional<std::string> stored;  // nothing: refused
  } cases[] = {
      {Value("12.345"), 10, 2, "12.35"},
      {Value("-12.345"), 10, 2, "-12.35"},
      {Value("0,5"), 10, 2, "0.50"},  // a decimal comma, as Spanish settings write it
      {Value(" +7 "), 5, 0, "7"},
      {Value("-0.004"), 10, 2, "0.00"},  // no negative zero
      {Value("9.995"), 3, 2, std::nullopt},  // rounds to 10.00: one digit too many
      {Value("9.994"), 3, 2, "9.99"},
      {Value("1234567890123456789012345678"), 28, 0, "1234567890123456789012345678"},
      {Value("0.0000000000000000000000000001"), 28, 28, "0.0000000000000000000000000001"},
      {Value(0.1), 5, 3, "0.100"},
      {Value(-2), 5, 1, "-2.0"},
      {Value::currency(123456), 10, 2, "12.35"},  // 12.3456
      {Value("1e5"), 10, 0, std::nullopt},
      {Value("1.2.3"), 10, 0, std::nullopt},
      {Value(""), 10, 0, std::nullopt},
      {Value::binary({1}), 10, 0, std::nullopt},
  };
  for (const Case& k : cases) {
    const Column c = decimal(k.precision, k.scale);
    SCOPED_TRACE(k.value.isNull() ? "null" : k.value.kind() == Value::Kind::Binary ? "binario" : k.value.text());
    if (!k.stored) {
      EXPECT_THROW(convertFor(c, k.value), Failure);
      continue;
    }
    const Value v = convertFor(c, k.value);
    EXPECT_EQ(v.text(), *k.stored);
    const ByteString bytes = encodeCell(c, v);
    ASSERT_EQ(bytes.size(), kNumericBytes);
    EXPECT_EQ(numericText(Bytes(bytes.data(), bytes.size(), 0, "fila"), k.scale), *k.stored);
  }
}

// As fixedNumericTestV2000.mdb, made by Access, holds 1 and -1: a sign byte, then four 32-bit
// words, most significant first, each little endian.
TEST(JetCellCodec, DecimalBytesAreAccesss) {
  const Column c = decimal(18, 0);
  ByteString one(kNumericBytes, 0);
  one[13] = 1;
  EXPECT_EQ(encodeCell(c, convertFor(c, Value(1))), one);
  one[0] = 0x80;
  EXPECT_EQ(encodeCell(c, convertFor(c, Value(-1))), one);
  ByteString big(kNumericBytes, 0);
  big[9] = 1;  // 2^32
  EXPECT_EQ(encodeCell(c, convertFor(c, Value("4294967296"))), big);
}

}  // namespace
}  // namespace brenik::jet
