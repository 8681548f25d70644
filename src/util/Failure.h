#pragma once

#include <stdexcept>
#include <string>

namespace brenik {

// The one failure type of every layer: a number and a description, as database errors carry.
class Failure : public std::runtime_error {
 public:
  Failure(long number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}

  long number() const { return number_; }
  const std::string& description() const { return description_; }

 private:
  long number_;
  std::string description_;
};

// Numbers shared by several layers.
namespace err {
constexpr long kTypeMismatch = 13;        // conversion of a value that does not convert
constexpr long kInvalidUseOfNull = 94;    // a null where a text or number is needed
constexpr long kItemNotFound = 3265;      // collection lookup by a name or position that is absent
constexpr long kNoCurrentRecord = 3021;
constexpr long kSyntax = -2147217900;     // statement the database does not understand
constexpr long kRefused = -2147467259;    // the database refuses a change
constexpr long kOverflow = 6;             // a 16-bit count or position past its range
constexpr long kSubscriptOutOfRange = 9;  // a record has no value at that field position
constexpr long kObjectNotSet = 91;        // no pending record, or a record bound to no list
constexpr long kDuplicateKey = 457;       // a list already holds a record under that key
}  // namespace err

}  // namespace brenik
