// A dry run changes nothing, writes every change the real run makes, and its script, applied
// statement by statement to a copy of the target, leaves the copy as the real run leaves it.
#include <gtest/gtest.h>

#include "Diverging.h"
#include "connect/Guion.h"
#include "repair/Outcomes.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

// One parameter row: the model's kind and the repairs to tick. Both targets are always Access
// databases.
struct Case {
  const char* name;
  Dialect model;
  std::vector<std::string> repairs;  // empty: all thirteen
};

class DryRun : public RunFixture, public ::testing::WithParamInterface<Case> {
 protected:
  // The setup runs in the constructor, where GetParam already works. It registers the model under
  // the name that every compare call passes.
  DryRun() {
    frm.cmbTipoBDMod.Text = GetParam().model == Dialect::Access ? "Access" : "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
    set({{"chkOculta", 1}, {"chkMCeroSN", 0}, {"chkDef", 1}, {"chkIdxElim", 1},
         {"chkRelElim", 1}, {"chkIdxSN", 1}, {"chkIdxCeroSN", 0}});
    server.add("modelo", modelo(GetParam().model));
  }

  // Ticks or clears the row's repairs. An empty list stands for every entry of kRepairs, so
  // repairs(false) leaves only the comparison options set.
  void repairs(bool on) {
    std::vector<std::string> chosen = GetParam().repairs;
    if (chosen.empty()) chosen.assign(std::begin(kRepairs), std::end(kRepairs));
    for (const auto& r : chosen) frm.checkBox(r)->Value = on ? 1 : 0;
  }

  // Returns the difference report of one full comparison against the named server database, after
  // checking that the run ended as completed.
  std::string compare(const std::string& target) {
    EXPECT_EQ(engine.comparaBBDD("modelo", target), RunEnd::Completed);
    return frm.txtDif.Text;
  }
};

// The real run's report with each "Ok." as a dry run writes it.
std::string asDryRun(const std::string& report) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    // Splits the report on CRLF. The last piece, which has no CRLF after it, ends the loop without
    // adding one.
    const auto eol = report.find("\r\n", from);
    const std::string line = report.substr(from, eol == std::string::npos ? eol : eol - from);
    // On a line with a default suffix, only the text before "  Defaul: " goes through enGuion. The
    // default value is kept as written.
    const auto defaultAt = line.find("  Defaul: ");
    if (defaultAt == std::string::npos)
      out += repair::enGuion(line);
    else
      out += repair::enGuion(line.substr(0, defaultAt)) + line.substr(defaultAt);
    if (eol == std::string::npos) return out;
    out += "\r\n";
    from = eol + 2;
  }
}

TEST_P(DryRun, ChangesNothingAndItsScriptDoesWhatTheRunDoes) {
  // The two targets are built alike. One takes the real repairs and the other takes the dry run,
  // so their final states can be compared.
  const auto real = destino(Dialect::Access), dry = destino(Dialect::Access);
  server.add("real", real);
  server.add("guion", dry);
  const std::string before = compare("guion");

  repairs(true);
  const std::string realReport = compare("real");
  const std::string realErrors = frm.txtErr.Text;
  // Attaching the script to the target connection makes the next run a dry run. It must report and
  // log as the real run does, yet send the target no statement.
  Guion guion("Access");
  guion.attach(db.cnAct);
  const std::string dryReport = compare("guion");
  EXPECT_EQ(dryReport, asDryRun(realReport));
  EXPECT_EQ(frm.txtErr.Text, realErrors);
  EXPECT_EQ(dry->statements(), std::vector<std::string>{});
  ASSERT_FALSE(guion.script().changes().empty());

  // With the script detached and no repair ticked, the comparison only reads. Any difference from
  // the first report would mean the dry run changed the target.
  db.cnAct.DryRun = nullptr;
  repairs(false);
  EXPECT_EQ(compare("guion"), before) << "the dry run changed the target";

  // Applied as the console sends a statement.
  platform::Connection console(providers);
  console.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=guion");
  for (const auto& change : guion.script().changes())
    for (const auto& statement : change.statements) {
      SCOPED_TRACE(statement);
      EXPECT_NO_THROW(console.Execute(statement));
    }
  console.Close();
  // After the script is applied, the copy must compare to the model exactly as the really repaired
  // target does.
  EXPECT_EQ(compare("guion"), compare("real")) << guion.text();
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, DryRun,
    ::testing::Values(Case{"AllFromAccess", Dialect::Access, {}},
                      Case{"AllFromSqlServer", Dialect::SqlServer, {}},
                      Case{"NewTablesOnly", Dialect::Access, {"chkRepTableNew"}},
                      Case{"FieldsOnly", Dialect::Access,
                           {"chkRepFldNew", "chkRepFldModif", "chkRepDef", "chkRepCeroSN"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brenik::test
