/*
 * Checks the repair helpers that describe a column: the short text for its type, size and
 * attributes, the SQL type name for the target chosen in a window's combo box, the type a
 * timestamp is compared as, and the text of a value cut to a length. Each test lists cases and
 * compares each helper's output to the expected one.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "repair/Brenik.h"
#include "support/ScriptedDialogs.h"

namespace brenik {
namespace {

using platform::Column;

// Builds a column holding only the three fields the description reads.
Column column(int type, long size, int attributes) {
  Column c;
  c.Type = type;
  c.DefinedSize = size;
  c.Attributes = attributes;
  return c;
}

// Text and memo descriptions end in 0 or !0 depending on the attributes, and the text one carries
// the size, as in Texto(50); types not listed give an empty text.
TEST(DimeDescCampo, ByTheColumnsOwnType) {
  struct Case {
    int type;
    long size;
    int attributes;
    const char* text;
  } cases[] = {
      {2, 2, 3, "Int"},          {3, 4, 3, "Long"},          {4, 4, 3, "Sing"},
      {5, 8, 3, "Doub"},         {7, 8, 3, "Fecha"},         {11, 1, 1, "SN"},
      {202, 50, 2, "Texto(50)  0"}, {202, 50, 3, "Texto(50)  !0"}, {202, 10, 0, "Texto(10)  !0"},
      {203, 0, 2, "Memo  0"},    {203, 0, 0, "Memo  !0"},    {6, 8, 3, ""},
      {135, 8, 3, ""},           {205, 0, 2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dimeDescCampo(column(c.type, c.size, c.attributes)), c.text) << c.type;
}

// The target is matched exactly: "access" in lowercase gives an empty type name for every code, as
// does a code with no mapping.
TEST(DimeTipoSQL, ByTheTargetKind) {
  test::ScriptedDialogs dialogs;
  ui::WindowState frm(dialogs);
  struct Case {
    int type;
    const char* access;
    const char* sqlServer;
  } cases[] = {{2, "smallint", "smallint"},     {3, "long", "int"},
               {4, "Single", "real"},            {7, "date", "datetime"},
               {11, "YesNo", "bit"},             {202, "text", "nvarchar"},
               {203, "Memo", "nvarchar(max)"},            {5, "double", "float"},
               {6, "currency", "money"},         {135, "datetime", "datetime"},
               {17, "byte", "tinyint"},          {72, "guid", "uniqueidentifier"},
               {128, "binary", "binary"},        {204, "varbinary", "varbinary"},
               {205, "longbinary", "varbinary(max)"},     {130, "char", "nchar"},
               {131, "decimal", "decimal"},  {201, "", ""}};
  for (const auto& c : cases) {
    frm.cmbTipoBDAct.Text = "Access";
    EXPECT_EQ(dimeTipoSQL(frm, c.type), c.access) << c.type;
    frm.cmbTipoBDAct.Text = "SQL Server";
    EXPECT_EQ(dimeTipoSQL(frm, c.type), c.sqlServer) << c.type;
    frm.cmbTipoBDAct.Text = "access";
    EXPECT_EQ(dimeTipoSQL(frm, c.type), "") << c.type;
  }
}

TEST(DimeTipo, TimestampComparesAsDate) {
  // 135 is compared as 7; codes like 7 and 202 come back unchanged.
  EXPECT_EQ(dimeTipo(135), 7);
  EXPECT_EQ(dimeTipo(7), 7);
  EXPECT_EQ(dimeTipo(202), 202);
}

TEST(DimeTexto, NullLengthAndCharacters) {
  EXPECT_EQ(dimeTexto(Value::null(), -1), "");
  EXPECT_EQ(dimeTexto(Value("año nuevo"), -1), "año nuevo");
  // The length counts characters, not bytes: cutting "año nuevo" at 3 gives "año" although ñ takes
  // two bytes in UTF-8.
  EXPECT_EQ(dimeTexto(Value("año nuevo"), 3), "año");
  // A number is turned into text before cutting, so 12 at length 1 gives "1".
  EXPECT_EQ(dimeTexto(Value(12), 1), "1");
}

}  // namespace
}  // namespace brenik
