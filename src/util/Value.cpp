#include "Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Calendar.h"
#include "Failure.h"

namespace brenik {

namespace {

std::string formatDate(double ole) {
  // OLE dates count days from 1899-12-30; negative values keep a positive time fraction.
  const double whole = std::trunc(ole);
  const double frac = std::fabs(ole - whole);
  auto seconds = static_cast<long long>(std::llround(frac * 86400.0));
  long long days = static_cast<long long>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += ole < 0 ? -1 : 1;
  }
  char buf[64];
  std::string out;
  if (days != 0) {
    int y;
    unsigned m, d;
    civilFromDays(days - 25569, y, m, d);
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", d, m, y);
    out = buf;
  }
  if (seconds != 0 || days == 0) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60,
                  seconds % 60);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

std::string formatCurrency(std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t mag =
      negative ? static_cast<std::uint64_t>(-(scaled + 1)) + 1 : static_cast<std::uint64_t>(scaled);
  std::string out = std::to_string(mag / 10000);
  std::string frac = std::to_string(mag % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "," + frac;
  return negative ? "-" + out : out;
}

bool parseNumber(const std::string& s, double& out) {
  std::string t;
  for (char c : s) {
    if (c == ',') c = '.';
    if (c != ' ' && c != '\t') t += c;
  }
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

}  // namespace

std::string formatDouble(double d) {
  if (d == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  // VB writes exponents without leading zeros: 1E+20, 1E-05.
  const auto e = s.find('E');
  if (e != std::string::npos) {
    std::size_t digits = e + 2;
    while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  }
  return s;
}

Value Value::null() { return Value(Data(NullTag{})); }
Value Value::currency(std::int64_t scaled) { return Value(Data(CurrencyTag{scaled})); }
Value Value::date(double oleDate) { return Value(Data(DateTag{oleDate})); }
Value Value::binary(std::vector<std::uint8_t> bytes) { return Value(Data(std::move(bytes))); }

Value::Kind Value::kind() const { return static_cast<Kind>(data_.index()); }

std::string Value::text() const {
  switch (kind()) {
    case Kind::Empty:
      return {};
    case Kind::Null:
      throw Failure(err::kInvalidUseOfNull, "Uso no válido de Null");
    case Kind::Boolean:
      return std::get<bool>(data_) ? "Verdadero" : "Falso";
    case Kind::Integer:
      return std::to_string(std::get<std::int64_t>(data_));
    case Kind::Double:
      return formatDouble(std::get<double>(data_));
    case Kind::Currency:
      return formatCurrency(std::get<CurrencyTag>(data_).scaled);
    case Kind::Date:
      return formatDate(std::get<DateTag>(data_).ole);
    case Kind::Text:
      return std::get<std::string>(data_);
    case Kind::Binary: {
      const auto& b = std::get<std::vector<std::uint8_t>>(data_);
      return std::string(b.begin(), b.end());
    }
  }
  return {};
}

double Value::number() const {
  switch (kind()) {
    case Kind::Empty:
      return 0;
    case Kind::Null:
      throw Failure(err::kInvalidUseOfNull, "Uso no válido de Null");
    case Kind::Boolean:
      return std::get<bool>(data_) ? -1 : 0;
    case Kind::Integer:
      return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::Double:
      return std::get<double>(data_);
    case Kind::Currency:
      return static_cast<double>(std::get<CurrencyTag>(data_).scaled) / 10000.0;
    case Kind::Date:
      return std::get<DateTag>(data_).ole;
    case Kind::Text: {
      double d;
      if (parseNumber(std::get<std::string>(data_), d)) return d;
      break;
    }
    case Kind::Binary:
      break;
  }
  throw Failure(err::kTypeMismatch, "No coinciden los tipos");
}

const std::int64_t* Value::scaledCurrency() const {
  const auto* c = std::get_if<CurrencyTag>(&data_);
  return c ? &c->scaled : nullptr;
}

const std::vector<std::uint8_t>* Value::bytes() const {
  return std::get_if<std::vector<std::uint8_t>>(&data_);
}

bool Value::operator==(const Value& other) const {
  const auto numeric = [](Kind k) {
    return k == Kind::Boolean || k == Kind::Integer || k == Kind::Double || k == Kind::Currency;
  };
  if (numeric(kind()) && numeric(other.kind())) return number() == other.number();
  return data_ == other.data_;
}

}  // namespace brenik
