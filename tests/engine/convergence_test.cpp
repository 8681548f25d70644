// Repairs converge: a second run with the same options reports none of what the first run
// repaired, and none of its repairs fails. Each repair alone and all thirteen together, for
// each pair of database kinds, on databases that differ in every way a repair mends.
#include <gtest/gtest.h>

#include <set>

#include "Diverging.h"
#include "support/ReportItems.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

class Convergence : public RunFixture, public ::testing::WithParamInterface<Pair> {
 protected:
  void SetUp() override {
    const Pair& p = GetParam();
    frm.cmbTipoBDMod.Text = p.model == Dialect::Access ? "Access" : "SQL Server";
    frm.cmbTipoBDAct.Text = p.target == Dialect::Access ? "Access" : "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
  }

  // Every difference looked for, and the given repairs ticked.
  void options(const std::vector<std::string>& repairs) {
    for (const char* r : kRepairs) frm.checkBox(r)->Value = 0;
    set({{"chkOculta", 1}, {"chkMCeroSN", 0}, {"chkDef", 1}, {"chkIdxElim", 1}, {"chkRelElim", 1},
         {"chkIdxSN", 1}, {"chkIdxCeroSN", 0}});
    for (const auto& r : repairs) frm.checkBox(r)->Value = 1;
  }

  // Runs twice; checks the second run against the first.
  void twice(const std::vector<std::string>& repairs,
             const std::set<std::pair<std::string, std::string>>& mendedFields = {}) {
    options(repairs);
    auto model = modelo(GetParam().model);
    auto target = destino(GetParam().target);
    const std::string first = run(model, target);
    const std::string firstErrors = frm.txtErr.Text;
    EXPECT_EQ(first.find("¡¡Error!!"), std::string::npos) << first << firstErrors;
    const std::string second = run(model, target);
    SCOPED_TRACE("primera:\n" + first + "\nsegunda:\n" + second);
    EXPECT_EQ(second.find("¡¡Error!!"), std::string::npos) << frm.txtErr.Text;
    EXPECT_EQ(frm.txtErr.Text, "");

    std::set<Said> gone;
    for (const Said& s : objects(first))
      if (repaired(s) || mendedFields.count({s.table, s.name})) gone.insert(s);
    for (const Said& s : objects(second))
      EXPECT_EQ(gone.count(s), 0u) << "reported again: " << s.line;
  }
};

TEST_P(Convergence, EachRepairAlone) {
  for (const char* r : kRepairs) {
    SCOPED_TRACE(r);
    std::set<std::pair<std::string, std::string>> mended;
    // These two copy a property and write no outcome: the field they mend must not come back.
    if (std::string(r) == "chkRepCeroSN") mended = {{"Clientes", "Nombre"}};
    if (std::string(r) == "chkRepDef") mended = {{"Clientes", "Pais"}};
    twice({r}, mended);
  }
}

TEST_P(Convergence, AllThirteenTogether) {
  std::vector<std::string> all(std::begin(kRepairs), std::end(kRepairs));
  twice(all, {{"Clientes", "Nombre"}, {"Clientes", "Pais"}});
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, Convergence,
    ::testing::Values(Pair{"AccessToAccess", Dialect::Access, Dialect::Access},
                      Pair{"SqlServerToSqlServer", Dialect::SqlServer, Dialect::SqlServer},
                      Pair{"AccessToSqlServer", Dialect::Access, Dialect::SqlServer}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brenik::test
