#include "util/Text.h"

#include <gtest/gtest.h>

#include <utility>

namespace brenik {
namespace {

TEST(Text, CaseFoldingCoversSpanishLetters) {
  EXPECT_EQ(upper("año Índice ü ÷"), "AÑO ÍNDICE Ü ÷");
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"Clientes", "CLIENTES", true}, {"año", "AÑO", true},   {"Índice", "índice", true},
               {"a", "b", false},              {"abc", "abcd", false}, {"÷", "×", false},
               {"\xC3\xA0", "\xC3\x80", true}, {"", "", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), upper(c.a) == upper(c.b)) << c.a << " " << c.b;
    if (c.equal) {
      EXPECT_EQ(CaseInsensitiveHash{}(c.a), CaseInsensitiveHash{}(c.b)) << c.a;
    }
  }
  // Past eight bytes too.
  EXPECT_EQ(CaseInsensitiveHash{}("Jet OLEDB:Allow Zero Length"),
            CaseInsensitiveHash{}("JET OLEDB:ALLOW ZERO LENGTH"));
  EXPECT_NE(CaseInsensitiveHash{}("Tabla00057"), CaseInsensitiveHash{}("Tabla00058"));
}

TEST(Text, LeftCountsCharactersNotBytes) {
  EXPECT_EQ(leftChars("MSysÑandú", 5), "MSysÑ");
  EXPECT_EQ(leftChars("ab", 4), "ab");
  EXPECT_EQ(leftChars("ñ", 0), "");
}

TEST(Text, CountsAreGroupedByThousandsWithDots) {
  const std::pair<unsigned long long, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1.000"}, {2048, "2.048"}, {123456, "123.456"},
      {1234567, "1.234.567"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(groupedCount(n), text);
}

TEST(Text, BracketNameDoublesTheClosingBracket) {
  EXPECT_EQ(bracketName("Clientes"), "[Clientes]");
  EXPECT_EQ(bracketName("Mis Datos"), "[Mis Datos]");
  EXPECT_EQ(bracketName("a]b"), "[a]]b]");
  EXPECT_EQ(bracketName("x]; DROP TABLE y; --"), "[x]]; DROP TABLE y; --]");
}

}  // namespace
}  // namespace brenik
