#include "util/vdLst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/Failure.h"

namespace brenik {
namespace {

// The failure number that `f` throws, or 0 when it throws nothing.
template <class F>
long failureOf(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.number();
  }
  return 0;
}

class VdLstTest : public ::testing::Test {
 protected:
  // Adds one record with the given values for the fields named in `names`.
  void add(const std::vector<std::string>& names, const std::vector<Value>& values) {
    lst.addItem();
    for (std::size_t i = 0; i < names.size(); ++i) lst.addItCampo(names[i], values[i]);
    lst.addItUpdate();
  }
  void addCol(const std::string& v) { add({"Col"}, {Value(v)}); }

  std::vector<std::string> messages;
  vdLst lst{[this](const std::string& m) { messages.push_back(m); }};
};

TEST_F(VdLstTest, FillsEmptiesAndRefillsInOrderAsTheIndexComparisonDoes) {
  lst.xcfg_addCampo("Col", false);
  for (int round = 0; round < 2; ++round) {
    lst.deleteAll();
    for (const char* name : {"Id", "Nombre", "Id"}) addCol(name);  // repeats are fine without key
    ASSERT_EQ(lst.Count(), 3);
    EXPECT_EQ(lst.item(0)->campo("Col").text(), "Id");
    EXPECT_EQ(lst.item(1)->campo("Col").text(), "Nombre");
    EXPECT_EQ(lst.item(2)->campo("Col").text(), "Id");
  }
  EXPECT_EQ(lst.xcfg_nCampos(), 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(VdLstTest, WithoutKeyFieldsTheKeyIsTheCountAtAddition) {
  lst.xcfg_addCampo("Col", false);
  for (const char* v : {"a", "b", "c"}) addCol(v);  // keys "0", "1", "2"
  lst.Delete(0);

  // The next key is "2" again: the addition fails, the list keeps its two records and the
  // record stays pending.
  lst.addItem();
  lst.addItCampo("Col", "d");
  EXPECT_EQ(failureOf([&] { lst.addItUpdate(); }), err::kDuplicateKey);
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_EQ(lst.item(0)->campo("Col").text(), "b");

  lst.Delete(0);  // frees "1", the key the pending record now gets
  lst.addItUpdate();
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_EQ(lst.item(1)->campo("Col").text(), "d");
  EXPECT_EQ(lst.item(1)->x_Clave(), "2");  // computed now, from the current count
}

TEST_F(VdLstTest, KeyJoinsKeyFieldsAsTextAndIgnoresCase) {
  struct Case {
    Value a1, b1, a2, b2;
    bool duplicate;
  } cases[] = {
      {"AB", "C", "A", "BC", true},  // no separator between key fields
      {"ab", "c", "AB", "C", true},  {"año", "", "AÑO", "", true},
      {1.5, 2, "1,5", "2", true},  // numbers as their Spanish text
      {"AB", "C", "AB", "D", false},
  };
  for (const auto& c : cases) {
    vdLst l{[](const std::string&) {}};
    l.xcfg_addCampo("A", true);
    l.xcfg_addCampo("B", true);
    l.addItem();
    l.addItCampo("A", c.a1);
    l.addItCampo("B", c.b1);
    l.addItUpdate();
    l.addItem();
    l.addItCampo("A", c.a2);
    l.addItCampo("B", c.b2);
    EXPECT_EQ(failureOf([&] { l.addItUpdate(); }), c.duplicate ? err::kDuplicateKey : 0)
        << c.a2.text() << c.b2.text();
    EXPECT_EQ(l.Count(), c.duplicate ? 1 : 2);
    EXPECT_EQ(l.item(0)->campo("A"), c.a1);
  }
}

TEST_F(VdLstTest, KeyFieldsKeepDeclarationOrderAndSkipOtherFields) {
  lst.xcfg_addCampo("K1", true);
  lst.xcfg_addCampo("Otro", false);
  lst.xcfg_addCampo("K2", true);
  EXPECT_EQ(lst.xcfg_nCampos(), 3);
  EXPECT_EQ(lst.xcfg_nCamposOrden(), 2);
  EXPECT_EQ(lst.xcfg_LstCamposOrden(0), 0);
  EXPECT_EQ(lst.xcfg_LstCamposOrden(1), 2);
  EXPECT_EQ(lst.xcfg_LstCamposOrden(-1), 0);
  EXPECT_EQ(lst.xcfg_LstCamposOrden(2), 0);

  add({"K2", "Otro", "K1"}, {"b", "x", "a"});
  EXPECT_EQ(lst.item(0)->x_Clave(), "ab");
  // A different non-key value does not make a different key.
  EXPECT_EQ(failureOf([&] { add({"K1", "Otro", "K2"}, {"a", "y", "b"}); }), err::kDuplicateKey);
  EXPECT_TRUE(messages.empty());
}

TEST_F(VdLstTest, FieldNamesIgnoreCaseAndTheFirstDeclarationWins) {
  lst.xcfg_addCampo("Col", false);
  lst.xcfg_addCampo("COL", true);  // same name again, as the key field
  lst.xcfg_addCampo("Año", false);
  add({"COL", "AÑO"}, {"x", 7});
  vdLstItem* it = lst.item(0);
  EXPECT_EQ(it->campo("col"), Value("x"));
  EXPECT_EQ(it->campo("año"), Value(7));
  EXPECT_EQ(it->x_Clave(), "");  // the second "Col" was never written
  EXPECT_TRUE(messages.empty());
}

TEST_F(VdLstTest, UnknownFieldNameShowsMessageAndUsesTheFirstField) {
  lst.xcfg_addCampo("A", false);
  lst.xcfg_addCampo("B", false);
  add({"b"}, {1});
  lst.item(0)->setCampo("Zona ñ", 5);
  EXPECT_EQ(lst.item(0)->campo("A"), Value(5));
  EXPECT_EQ(lst.item(0)->campo("B"), Value(1));
  EXPECT_EQ(lst.xcfg_idxCampo("nada"), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "vdLst.xcfg_idxCampo: Ha indicado un nombre de campo inexistente "
                          "'Zona ñ'",
                          "vdLst.xcfg_idxCampo: Ha indicado un nombre de campo inexistente "
                          "'nada'"}));
}

TEST_F(VdLstTest, PositionsOutOfRangeShowTheBoundsMessage) {
  lst.xcfg_addCampo("Col", false);
  for (const char* v : {"a", "b", "c"}) addCol(v);
  for (std::int16_t idx : {std::int16_t{-1}, std::int16_t{3}, std::int16_t{-32768}}) {
    messages.clear();
    EXPECT_EQ(lst.item(idx), nullptr);
    lst.Delete(idx);
    const std::string msg = "vdLst.item: idx incorrecto (" + std::to_string(idx) + ")";
    EXPECT_EQ(messages, (std::vector<std::string>{msg, msg}));
  }
  EXPECT_EQ(lst.Count(), 3);

  messages.clear();
  lst.Delete(2);
  lst.Delete(0);
  ASSERT_EQ(lst.Count(), 1);
  EXPECT_EQ(lst.item(0)->campo("Col").text(), "b");
  EXPECT_TRUE(messages.empty());
}

TEST_F(VdLstTest, FailuresPassToTheCaller) {
  lst.xcfg_addCampo("K", true);
  EXPECT_EQ(failureOf([&] { lst.addItCampo("K", 1); }), err::kObjectNotSet);
  EXPECT_EQ(failureOf([&] { lst.addItUpdate(); }), err::kObjectNotSet);

  // A null key value fails; the record stays pending and can still be completed.
  lst.addItem();
  lst.addItCampo("K", Value::null());
  EXPECT_EQ(failureOf([&] { lst.addItUpdate(); }), err::kInvalidUseOfNull);
  EXPECT_EQ(lst.Count(), 0);
  lst.addItCampo("K", "k");
  lst.addItUpdate();
  EXPECT_EQ(lst.Count(), 1);
  EXPECT_EQ(failureOf([&] { lst.addItCampo("K", 2); }), err::kObjectNotSet);

  // A record started before a field was declared has no value for it.
  lst.addItem();
  lst.xcfg_addCampo("Tarde", true);
  EXPECT_EQ(failureOf([&] { lst.addItCampo("Tarde", 1); }), err::kSubscriptOutOfRange);
  EXPECT_EQ(failureOf([&] { lst.addItUpdate(); }), err::kSubscriptOutOfRange);

  vdLstItem unbound;
  EXPECT_EQ(failureOf([&] { (void)unbound.campo("K"); }), err::kObjectNotSet);
}

TEST_F(VdLstTest, FieldDeclaredLaterGrowsEveryRecordAndKeepsValues) {
  lst.xcfg_addCampo("A", false);
  add({"A"}, {"uno"});
  add({"A"}, {"dos"});
  lst.xcfg_addCampo("B", false);
  for (std::int16_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(lst.item(i)->campo("B").isEmpty());
    lst.item(i)->setCampo("B", i);
  }
  EXPECT_EQ(lst.item(0)->campo("A"), Value("uno"));
  EXPECT_EQ(lst.item(1)->campo("A"), Value("dos"));
  EXPECT_EQ(lst.item(1)->campo("B"), Value(1));
  EXPECT_TRUE(messages.empty());
}

TEST_F(VdLstTest, BindingToAListResetsTheValues) {
  lst.xcfg_addCampo("A", false);
  vdLst other{[](const std::string&) {}};
  other.xcfg_addCampo("X", false);
  other.xcfg_addCampo("Y", false);

  vdLstItem it;
  it.x_vdLst(&lst);
  it.setCampo("A", "a");
  it.x_vdLst(&other);
  EXPECT_TRUE(it.campo("X").isEmpty());
  it.setCampo("Y", "y");
  EXPECT_EQ(it.campo("Y"), Value("y"));
}

TEST(VdLstItemNumbers, CampoDblAndCampoBoolTreatNonNumbersAsZero) {
  struct Case {
    Value value;
    double dbl;
  } cases[] = {
      {Value(), 0},       {Value::null(), 0}, {"", 0},           {"-", 0},
      {",", 0},           {"abc", 0},         {"0", 0},          {"1,5", 1.5},
      {" -2.25 ", -2.25}, {Value(3), 3},      {Value(true), -1}, {Value::currency(5000), 0.5},
  };
  vdLst lst{[](const std::string&) {}};
  lst.xcfg_addCampo("N", false);
  vdLstItem it;
  it.x_vdLst(&lst);
  for (const auto& c : cases) {
    it.setCampo("N", c.value);
    EXPECT_EQ(it.campoDbl("N"), c.dbl) << "case " << (&c - cases);
    EXPECT_EQ(it.campoBool("N"), c.dbl != 0);
  }
}

TEST(VdLstLimits, CountFailsBeyondSixteenBits) {
  vdLst keyed{[](const std::string&) {}};
  keyed.xcfg_addCampo("K", true);
  for (int i = 0; i <= 32767; ++i) {
    keyed.addItem();
    keyed.addItCampo("K", i);
    keyed.addItUpdate();
  }
  EXPECT_EQ(failureOf([&] { (void)keyed.Count(); }), err::kOverflow);
  ASSERT_NE(keyed.item(32767), nullptr);
  EXPECT_EQ(keyed.item(32767)->campo("K"), Value(32767));

  // Without key fields the key needs the count, so the record after 32768 cannot be added.
  vdLst keyless{[](const std::string&) {}};
  keyless.xcfg_addCampo("Col", false);
  for (int i = 0; i <= 32767; ++i) {
    keyless.addItem();
    keyless.addItUpdate();
  }
  keyless.addItem();
  EXPECT_EQ(failureOf([&] { keyless.addItUpdate(); }), err::kOverflow);
}

TEST(VdLstLimits, FieldCountFailsBeyondSixteenBits) {
  vdLst lst{[](const std::string&) {}};
  for (int i = 0; i < 32767; ++i) lst.xcfg_addCampo("F" + std::to_string(i), false);
  EXPECT_EQ(failureOf([&] { lst.xcfg_addCampo("Otro", true); }), err::kOverflow);
  EXPECT_EQ(lst.xcfg_nCampos(), 32767);
  EXPECT_EQ(lst.xcfg_nCamposOrden(), 0);
}

}  // namespace
}  // namespace brenik
