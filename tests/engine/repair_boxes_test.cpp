// A repair box changes the report only by the outcomes it writes behind the lines; but on a
// SQL Server target, where the repairs give indexes names of their own, a later index of the
// same table may find the one a repair just made.
#include <gtest/gtest.h>

#include <set>

#include "Diverging.h"
#include "support/ReportItems.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

const char* const kIndexRepairs[] = {"chkRepIdxNuevos", "chkRepIdxModif", "chkRepIdxElim"};

Builder pedidos(Dialect d) {
  return std::move(Builder(d)
                       .table("Pedidos").column("Id", adType::Integer).notNull()
                       .column("Fecha", adType::Date).column("IdCliente", adType::Integer));
}

// The primary key of Pedidos as each kind names it.
const char* keyName(Dialect d) { return d == Dialect::Access ? "PrimaryKey" : "PK_Pedidos"; }

struct Case {
  const char* name;
  Builder (*model)(Dialect);
  Builder (*target)(Dialect);
};

const Case kCases[] = {
    // The creation succeeds: the target's own index must still be found deleted.
    {"NewIndexBesideOneOnlyTheTargetHas",
     [](Dialect d) {
       return std::move(
           pedidos(d).index(keyName(d), {"Id"}).primaryKey().index("Fecha", {"Fecha"}));
     },
     [](Dialect d) {
       return std::move(
           pedidos(d).index(keyName(d), {"Id"}).primaryKey().index("IdxViejo", {"IdCliente"}));
     }},
    // The target refuses a second primary key; the failure must not hide its key, nor make
    // the index it has changed look new.
    {"RefusedPrimaryKeyBeforeAChangedIndex",
     [](Dialect d) {
       return std::move(
           pedidos(d).index(keyName(d), {"Id"}).primaryKey().index("IdxFecha", {"Fecha", "Id"}));
     },
     [](Dialect d) {
       return std::move(
           pedidos(d).index("Clave", {"Id"}).primaryKey().index("IdxFecha", {"Fecha"}));
     }},
};

class RepairBoxes : public RunFixture, public ::testing::WithParamInterface<Pair> {
 protected:
  void SetUp() override {
    frm.cmbTipoBDMod.Text = GetParam().model == Dialect::Access ? "Access" : "SQL Server";
    frm.cmbTipoBDAct.Text = GetParam().target == Dialect::Access ? "Access" : "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
    set({{"chkIdxElim", 1}});
  }
  void only(const char* box) {
    for (const char* r : kIndexRepairs) frm.checkBox(r)->Value = 0;
    if (box) frm.checkBox(box)->Value = 1;
  }
};

TEST_P(RepairBoxes, ChangeTheReportOnlyByTheirOutcomes) {
  const Pair& p = GetParam();
  for (const Case& c : kCases) {
    only(nullptr);
    const std::string clear = run(c.model(p.model).build(), c.target(p.target).build());
    for (const char* box : kIndexRepairs) {
      SCOPED_TRACE(std::string(c.name) + " " + box);
      only(box);
      auto model = c.model(p.model).build();
      auto target = c.target(p.target).build();
      const std::string first = run(model, target);
      EXPECT_EQ(withoutOutcomes(first), clear);
      // A second run reports nothing the first one repaired: nothing made again or undone.
      std::set<Said> done;
      for (const Said& s : objects(first))
        if (repaired(s)) done.insert(s);
      for (const Said& s : objects(run(model, target)))
        EXPECT_EQ(done.count(s), 0u) << "reported again: " << s.line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RepairBoxes,
    ::testing::Values(Pair{"AccessToAccess", Dialect::Access, Dialect::Access},
                      Pair{"SqlServerToSqlServer", Dialect::SqlServer, Dialect::SqlServer},
                      Pair{"AccessToSqlServer", Dialect::Access, Dialect::SqlServer}),
    [](const auto& info) { return std::string(info.param.name); });

// A SQL Server target names the index a repair makes for model index X "IDX_X". A later model
// index of the same table that finds it, by its fields from an Access model or by that name,
// is compared with it: "Idx. Modif" where the box clear says "Idx. Nuevo", and so on every
// later run, since the lookups of a run see what the run has changed.
class SqlServerTarget : public RunFixture {
 protected:
  SqlServerTarget() {
    frm.cmbTipoBDAct.Text = "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
  }
};

TEST_F(SqlServerTarget, ALaterIndexFindsTheOneARepairMade) {
  struct Later {
    Dialect model;
    const char* name;
    bool withId;  // its fields: Fecha, and Id after it
  } cases[] = {{Dialect::Access, "FechaUnica", false}, {Dialect::SqlServer, "IDX_Fecha", true}};
  for (const Later& c : cases) {
    SCOPED_TRACE(c.name);
    frm.cmbTipoBDMod.Text = c.model == Dialect::Access ? "Access" : "SQL Server";
    Builder b = pedidos(c.model).index("Fecha", {"Fecha"});
    auto model =
        (c.withId ? b.index(c.name, {"Fecha", "Id"}) : b.index(c.name, {"Fecha"})).unique().build();
    const std::string nuevo = std::string("   Idx. Nuevo: '") + c.name + "'   \r\n";
    const std::string modif = std::string("   Idx. Modif: '") + c.name + "'   \r\n";

    set({{"chkRepIdxNuevos", 0}});
    const std::string clear = run(model, pedidos(Dialect::SqlServer).build());
    EXPECT_NE(clear.find(nuevo), std::string::npos) << clear;

    set({{"chkRepIdxNuevos", 1}});
    auto target = pedidos(Dialect::SqlServer).build();
    const std::string ticked = run(model, target);
    EXPECT_NE(ticked.find("   Idx. Nuevo: 'Fecha'   Crear: Ok.\r\n"), std::string::npos) << ticked;
    EXPECT_NE(ticked.find(modif), std::string::npos) << ticked;
    EXPECT_EQ(target->statements(),
              std::vector<std::string>{"CREATE INDEX [IDX_Fecha] ON [Pedidos]([Fecha])"});

    // The next run finds Fecha made and says the same of the later index.
    const auto second = objects(run(model, target));
    ASSERT_EQ(second.size(), 1u) << frm.txtDif.Text;
    EXPECT_EQ(second[0].line + "\r\n", modif);
    EXPECT_EQ(target->statements().size(), 1u);
  }
}

}  // namespace
}  // namespace brenik::test
