#include "util/Value.h"

#include <gtest/gtest.h>

#include "util/Failure.h"

namespace brenik {
namespace {

TEST(ValueText, FollowsTheSpanishLocale) {
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value(), ""},
      {Value(true), "Verdadero"},
      {Value(false), "Falso"},
      {Value(42), "42"},
      {Value(1.5), "1,5"},
      {Value(1e20), "1E+20"},
      {Value::currency(-12345), "-1,2345"},
      {Value::currency(20000), "2"},
      {Value::date(36526.0), "01/01/2000"},
      {Value::date(36526.5), "01/01/2000 12:00:00"},
      {Value::date(0.25), "6:00:00"},
      {Value("abc"), "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.text(), c.text);
}

TEST(ValueText, NullFailsAsInvalidUseOfNull) {
  try {
    (void)Value::null().text();
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), err::kInvalidUseOfNull);
  }
}

TEST(ValueNumber, ConvertsTextWithEitherDecimalMark) {
  EXPECT_EQ(Value("1,5").number(), 1.5);
  EXPECT_EQ(Value(" 2.25 ").number(), 2.25);
  EXPECT_THROW((void)Value("abc").number(), Failure);
  EXPECT_THROW((void)Value("").number(), Failure);
  EXPECT_EQ(Value(true).number(), -1);
}

TEST(ValueEquality, ComparesNumbersByValueAndOthersByKind) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_FALSE(Value("1") == Value(1));
  EXPECT_EQ(Value::null(), Value::null());
  EXPECT_FALSE(Value::null() == Value());
}

}  // namespace
}  // namespace brenik
