// The catalog the comparison sees for each Access fixture, checked against what mdbtools reads.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "MdbTools.h"
#include "MdbValues.h"
#include "platform/access/file/Database.h"
#include "platform/access/session/JetSession.h"

namespace brenik::test {
namespace {

namespace adType = platform::adType;

// mdb-schema's type names and the ADO numbers the Jet provider gives the same columns.
int adoTypeOf(const std::string& mdbType) {
  static const std::map<std::string, int> kTypes = {
      {"Boolean", adType::Boolean},
      {"Byte", adType::TinyInt},
      {"Integer", adType::SmallInt},
      {"Long Integer", adType::Integer},
      {"Currency", adType::Currency},
      {"Single", adType::Single},
      {"Double", adType::Double},
      {"DateTime", adType::Date},
      {"OLE", adType::LongVarBinary},
      {"Memo/Hyperlink", adType::LongVarWChar},
      {"Replication ID", adType::Guid},
      {"Numeric", adType::Numeric},
      {"Unknown_0012", 136},                   // attachments, multi-valued fields: adChapter
      {"Unknown_0014", adType::DBTimeStamp}};  // Date/Time Extended, as for datetime2
  const auto it = kTypes.find(mdbType);
  if (it != kTypes.end()) return it->second;
  // Other codes neither reader knows: the catalog says adEmpty.
  return mdbType.rfind("Unknown_", 0) == 0 ? 0 : -1;
}

TEST(AccessCatalogAgainstMdbtools, ColumnsAndIndexesAsTheProviderShowsThem) {
  if (jet::test::allFixtureFiles().empty()) GTEST_SKIP() << "no fixture folder";
  if (const std::string why = jet::test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
  int tables = 0;
  for (const std::string& file : jet::test::allFixtureFiles()) {
    SCOPED_TRACE(file);
    const auto theirs = jet::test::mdbSchema(file);
    const auto session = access::openFile(file);
    jet::Database db = jet::Database::open(file);
    for (const auto& t : session->tables()) {
      if (t->Type != "TABLE") continue;
      SCOPED_TRACE(t->Name);
      const auto it = theirs.find(t->Name);
      ASSERT_NE(it, theirs.end());
      const auto& mdb = it->second;
      ASSERT_EQ(t->Columns().Count(), static_cast<int>(mdb.columns.size()));
      const jet::TableDef def = db.tableDef(t->Name);
      for (int i = 0; i < t->Columns().Count(); ++i) {
        const platform::Column& c = t->Columns().Item(i);
        const jet::test::MdbColumn& m = mdb.columns[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Name, m.name);
        if (def.columns[static_cast<std::size_t>(i)].calculated) {
          // mdbtools shows the stored type; the provider the result's (JetAccdb tests).
        } else if (m.type == "Text") {
          EXPECT_TRUE(c.Type == adType::VarWChar || c.Type == 130) << c.Type;
          EXPECT_EQ(std::to_string(c.DefinedSize), m.size);
        } else if (m.type == "Binary") {
          EXPECT_TRUE(c.Type == adType::VarBinary || c.Type == adType::Binary) << c.Type;
        } else {
          EXPECT_EQ(c.Type, adoTypeOf(m.type)) << m.type;
        }
        // mdbtools marks every boolean NOT NULL and gives it the default FALSE.
        if (c.Type != adType::Boolean) {
          EXPECT_EQ(!c.Property(platform::prop::Nullable).boolean(), m.notNull);
          EXPECT_EQ((c.Attributes & platform::adColNullable) == 0, m.notNull);
          const Value& def = c.Property(platform::prop::Default);
          if (m.defaultValue)
            EXPECT_EQ(*m.defaultValue, jet::test::mdbSchemaDefault(def.text()));
          else
            EXPECT_TRUE(def.isEmpty());
        }
      }
      if (mdb.indexesUnreadable) continue;  // mdbtools loses the columns of a few indexes
      std::set<std::string> relations;
      for (const auto& k : t->Keys())
        if (!k->RelatedTable.empty()) relations.insert(k->Name);
      std::multiset<std::string> ours, theirsIdx;
      for (const auto& x : t->Indexes()) {
        if (relations.count(x->Name)) continue;  // mdbtools leaves out relation indexes
        std::string key = x->PrimaryKey ? "PK" : (x->Unique ? "U " : "I ") + x->Name;
        for (const auto& c : x->Columns()) key += "|" + c->Name;
        ours.insert(key);
      }
      for (const auto& m : mdb.indexes) {
        std::string key = m.primary ? "PK" : (m.unique ? "U " : "I ") + m.name;
        for (const auto& c : m.columns) key += "|" + c.substr(0, c.find(" DESC"));
        theirsIdx.insert(key);
      }
      EXPECT_EQ(ours, theirsIdx);
      ++tables;
    }
  }
  EXPECT_GT(tables, 0);
}

}  // namespace
}  // namespace brenik::test
