#include "platform/access/format/ExtendedDate.h"

#include <cstdio>

#include "util/Calendar.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kDigits = 19;
constexpr std::size_t kSize = 42;
constexpr unsigned long long kTicksPerDay = 864'000'000'000ULL;
constexpr unsigned long long kLastDay = 3'652'058;  // 31 December 9999
constexpr long long kDayOneFrom1970 = -719'162;     // 1 January of year 1

unsigned long long digitsAt(const Bytes& field, std::size_t at) {
  unsigned long long n = 0;
  for (std::size_t i = at; i < at + kDigits; ++i) {
    const std::uint8_t c = field.u8(i);
    if (c < '0' || c > '9')
      field.fail("fecha y hora extendida con un carácter que no es un dígito");
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string extendedDateText(const Bytes& field) {
  if (field.size() != kSize)
    field.fail("fecha y hora extendida de " + std::to_string(field.size()) + " bytes");
  if (field.u8(kDigits) != ':' || field.u8(2 * kDigits + 1) != ':')
    field.fail("fecha y hora extendida sin sus separadores");
  const unsigned long long days = digitsAt(field, 0);
  const unsigned long long ticks = digitsAt(field, kDigits + 1);
  if (days > kLastDay || ticks >= kTicksPerDay)
    field.fail("fecha y hora extendida fuera de su intervalo");
  int y;
  unsigned m, d;
  civilFromDays(static_cast<long long>(days) + kDayOneFrom1970, y, m, d);
  const unsigned long long seconds = ticks / 10'000'000, fraction = ticks % 10'000'000;
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02llu:%02llu:%02llu.%07llu", y, m, d,
                seconds / 3600, seconds / 60 % 60, seconds % 60, fraction);
  return out;
}

}  // namespace brenik::jet
