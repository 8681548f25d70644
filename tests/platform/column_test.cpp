#include <gtest/gtest.h>

#include "platform/Catalog.h"

namespace brenik::platform {
namespace {

// Flags are kept as bits while they hold booleans; any other value, and any other property,
// must read back exactly as stored, and the list keeps the slot order then the others.
TEST(ColumnProperties, ReadBackAsStored) {
  Column c;
  c.storeProperty(prop::Nullable, Value(true));
  c.storeProperty(prop::AutoIncrement, Value(false));
  c.storeProperty(prop::Default, Value("'x'"));
  c.storeProperty("Seed", Value(5));
  EXPECT_EQ(c.Property("nullable"), Value(true));
  EXPECT_EQ(c.Property(prop::AutoIncrement), Value(false));
  EXPECT_EQ(c.Property(prop::Default).text(), "'x'");
  EXPECT_EQ(c.Property("seed"), Value(5));
  EXPECT_FALSE(c.HasProperty(prop::AllowZeroLength));
  EXPECT_THROW(c.Property(prop::AllowZeroLength), Failure);

  // A flag given a number, then a boolean again.
  c.storeProperty(prop::Nullable, Value(-1));
  EXPECT_EQ(c.Property(prop::Nullable).kind(), Value::Kind::Integer);
  c.storeProperty(prop::Nullable, Value(false));
  EXPECT_EQ(c.Property(prop::Nullable), Value(false));
  EXPECT_EQ(c.properties().size(), 4u);

  c.removeProperty(prop::Default);
  EXPECT_FALSE(c.HasProperty(prop::Default));
  const auto all = c.properties();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].first, prop::Nullable);
  EXPECT_EQ(all[1].first, prop::AutoIncrement);
  EXPECT_EQ(all[2].first, "Seed");

  Column copy = c;  // a copy keeps every property
  EXPECT_EQ(copy.properties(), all);
}

// The four properties stored at once read back as the four stored one by one.
TEST(ColumnProperties, StandardOnesAtOnceAsOneByOne) {
  struct Case {
    bool autoIncrement;
    Value defaultValue;
    bool nullable, allowZeroLength;
  } cases[] = {{false, Value(), true, false},
               {true, Value(), false, true},
               {false, Value("Now()"), true, true},
               {true, Value(0), false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultValue.isEmpty() ? "sin valor" : c.defaultValue.text());
    Column atOnce, oneByOne;
    atOnce.storeStandardProperties(c.autoIncrement, c.defaultValue, c.nullable,
                                   c.allowZeroLength);
    oneByOne.storeProperty(prop::AutoIncrement, Value(c.autoIncrement));
    oneByOne.storeProperty(prop::Default, c.defaultValue);
    oneByOne.storeProperty(prop::Nullable, Value(c.nullable));
    oneByOne.storeProperty(prop::AllowZeroLength, Value(c.allowZeroLength));
    EXPECT_EQ(atOnce.properties(), oneByOne.properties());
    for (const std::string* name :
         {&prop::AutoIncrement, &prop::Default, &prop::Nullable, &prop::AllowZeroLength})
      EXPECT_EQ(atOnce.Property(*name), oneByOne.Property(*name)) << *name;
  }
}

}  // namespace
}  // namespace brenik::platform
