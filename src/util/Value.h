#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace brenik {

// A value as a VB variant holds it: empty, null, boolean, integer, double, currency, date,
// text or binary. Text conversions follow the Spanish locale ("Verdadero", decimal comma).
class Value {
 public:
  enum class Kind { Empty, Null, Boolean, Integer, Double, Currency, Date, Text, Binary };

  Value() = default;
  Value(bool b) : data_(b) {}
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : data_(static_cast<std::int64_t>(i)) {}
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}

  static Value null();
  // Currency in units of 1/10000, as stored by Jet and SQL Server.
  static Value currency(std::int64_t scaled);
  // Date as an OLE automation date: days since 30 December 1899, time as the fraction.
  static Value date(double oleDate);
  static Value binary(std::vector<std::uint8_t> bytes);

  Kind kind() const;
  bool isEmpty() const { return kind() == Kind::Empty; }
  bool isNull() const { return kind() == Kind::Null; }

  // The value as text (VB's CStr): empty gives "", null fails with "Uso no válido de Null".
  std::string text() const;
  // The value as a number (VB's CDbl); fails on null and on text that is not a number.
  double number() const;
  bool boolean() const { return number() != 0; }
  // The exact contents of a currency (units of 1/10000) or of a binary; null when the value is
  // of another kind.
  const std::int64_t* scaledCurrency() const;
  const std::vector<std::uint8_t>* bytes() const;

  // Same kind and same content (an integer 1 and a double 1 are equal as numbers).
  bool operator==(const Value& other) const;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct CurrencyTag {
    std::int64_t scaled;
    bool operator==(const CurrencyTag&) const = default;
  };
  struct DateTag {
    double ole;
    bool operator==(const DateTag&) const = default;
  };
  using Data = std::variant<std::monostate, NullTag, bool, std::int64_t, double, CurrencyTag,
                            DateTag, std::string, std::vector<std::uint8_t>>;
  explicit Value(Data d) : data_(std::move(d)) {}
  Data data_;
};

// Text of a double as VB writes it in the Spanish locale: up to 15 significant digits, comma.
std::string formatDouble(double d);

}  // namespace brenik
