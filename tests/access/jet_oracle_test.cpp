// Every fixture read by our reader and by Debian's mdbtools must say the same things.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "Fixtures.h"
#include "MdbValues.h"
#include "ReadersAgree.h"
#include "platform/access/file/Database.h"
#include "platform/access/read/Properties.h"
#include "platform/access/read/Values.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::allFixtureFiles;
using namespace test;

#define SKIP_WITHOUT_ORACLE()                                                               \
  do {                                                                                      \
    SKIP_WITHOUT_FIXTURES();                                                                \
    if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why; \
  } while (0)

// How mdb-prop writes a property value.
std::string propText(const Property& p) {
  switch (static_cast<ColumnType>(p.type)) {
    case ColumnType::Boolean:
      return isTrue(p.value) ? "yes" : "no";
    case ColumnType::Binary:
    case ColumnType::Ole: {
      const std::string bytes = p.value.text();
      if (p.name == "GUID" && bytes.size() == 16)
        return mdbtoolsGuid(guidText(reinterpret_cast<const std::uint8_t*>(bytes.data())));
      return "(binary data of length " + std::to_string(bytes.size()) + ")";
    }
    default:
      return p.value.isNull() ? std::string() : p.value.text();
  }
}

// mdb-prop shows the object of the first MSysObjects row with the name, in mdbtools' order of
// rows (mdb-export's): in northwind.mdb the forms named as their tables come first. Its Id.
std::map<std::string, std::int32_t> firstIdByName(const std::string& file) {
  const auto rows = test::mdbExport(file, "MSysObjects");
  std::map<std::string, std::int32_t> out;
  if (rows.empty()) return out;
  const auto col = [&](const char* name) {
    return static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), name) -
                                    rows[0].begin());
  };
  const std::size_t id = col("Id"), name = col("Name");
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() > std::max(id, name))
      out.emplace(rows[r][name], static_cast<std::int32_t>(std::stol(rows[r][id])));
  return out;
}

// Our reading of the properties of any catalog object (the catalog reads those of tables and
// queries only).
Properties propertiesOf(Database& db, std::int32_t id) {
  const TableDef t = db.tableDef("MSysObjects");
  const auto idAt = static_cast<std::size_t>(t.findColumn("Id"));
  const auto blobAt = static_cast<std::size_t>(t.findColumn("LvProp"));
  Properties out;
  db.scan(t, [&](const Row& r) {
    if (static_cast<std::int32_t>(r[idAt].number()) != id) return true;
    if (const Value& blob = r[blobAt]; blob.kind() == Value::Kind::Binary) {
      const std::string raw = blob.text();
      out = decodeProperties(Bytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), 0,
                                   "lista de propiedades"),
                             db.format().unicode);
    }
    return false;
  });
  return out;
}

TEST(JetAgainstMdbtools, ListsTheSameTables) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    expectTablesAsMdbtools(db, file);
  }
}

TEST(JetAgainstMdbtools, ReadsTheSameColumns) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    expectColumnsAsMdbtools(db, file);
  }
}

TEST(JetAgainstMdbtools, ReadsTheSameIndexes) {
  SKIP_WITHOUT_ORACLE();
  int compared = 0;
  std::vector<std::string> unreadable;
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    const auto theirs = test::mdbSchema(file);
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable() || o.isSystem()) continue;
      SCOPED_TRACE("tabla " + o.name);
      const auto it = theirs.find(o.name);
      ASSERT_NE(it, theirs.end());
      if (it->second.indexesUnreadable) {
        unreadable.push_back(file + ": " + o.name);
        continue;
      }
      const TableDef t = db.tableDef(o.tablePage());
      std::vector<test::MdbIndex> ours;
      for (const Index& x : t.indexes) {
        if (x.foreignKey()) continue;  // mdbtools leaves out the indexes relations create
        test::MdbIndex m;
        m.primary = x.primaryKey();
        m.unique = x.unique() && !m.primary;
        m.name = m.primary ? std::string() : x.name;
        for (const IndexColumn& ic : x.columns)
          m.columns.push_back(ic.name + (ic.ascending ? "" : " DESC"));
        ours.push_back(m);
      }
      const auto key = [](const test::MdbIndex& m) {
        std::string k = m.primary ? "PK" : (m.unique ? "U " : "I ") + m.name;
        for (const auto& c : m.columns) k += "|" + c;
        return k;
      };
      std::multiset<std::string> a, b;
      for (const auto& m : ours) a.insert(key(m));
      for (const auto& m : it->second.indexes) b.insert(key(m));
      EXPECT_EQ(a, b);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
  for (const auto& u : unreadable)
    std::printf("[ aviso ] mdbtools no lee los índices de %s; los comprueba JetIndexes\n",
                u.c_str());
}

// Each table's name given to mdb-prop, and its output compared with our reading of the object
// mdb-prop picks: the table, or an object of the same name before it (a form). The properties
// of a table behind such an object are beyond mdb-prop's reach.
TEST(JetAgainstMdbtools, ReadsTheSameProperties) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    const auto picked = firstIdByName(file);
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable() || o.isSystem()) continue;
      SCOPED_TRACE("tabla " + o.name);
      const auto it = picked.find(o.name);
      ASSERT_NE(it, picked.end()) << "mdb-export no lista la tabla en MSysObjects";
      const bool itself = it->second == o.id;
      SCOPED_TRACE(itself ? "la tabla" : "el objeto de Id " + std::to_string(it->second));
      const Properties properties = itself ? o.properties : propertiesOf(db, it->second);
      std::map<std::string, std::map<std::string, std::string>> ours;
      for (const PropertySet& s : properties.sets) {
        auto& target = ours[s.target];
        for (const Property& p : s.properties) target[p.name] = propText(p);
      }
      const auto theirs = test::mdbProp(file, o.name);
      if (ours.empty()) {
        // For an object without properties (MSysCompactError in the Access 2007 files)
        // mdb-prop prints those of an object it read before: none of them names our columns.
        const TableDef t = db.tableDef(o.tablePage());
        for (const auto& [target, props] : theirs)
          EXPECT_TRUE(target.empty() || t.findColumn(target) < 0) << target;
        continue;
      }
      EXPECT_EQ(ours, theirs);
    }
  }
}

TEST(JetAgainstMdbtools, ReadsTheSameRelationships) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    const auto rows = test::mdbExport(file, "MSysRelationships");
    std::multiset<std::string> theirs, ours;
    if (!rows.empty()) {
      const auto& header = rows[0];
      const auto col = [&](const char* name) {
        const auto it = std::find(header.begin(), header.end(), name);
        return static_cast<std::size_t>(it - header.begin());
      };
      for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        ASSERT_EQ(row.size(), header.size());
        theirs.insert(row[col("szRelationship")] + "|" + row[col("szObject")] + "." +
                      row[col("szColumn")] + "->" + row[col("szReferencedObject")] + "." +
                      row[col("szReferencedColumn")] + "|" + row[col("icolumn")] + "/" +
                      row[col("ccolumn")] + "|" + row[col("grbit")]);
      }
    }
    for (const Relationship& x : db.relationships())
      ours.insert(x.name + "|" + x.table + "." + x.column + "->" + x.referencedTable + "." +
                  x.referencedColumn + "|" + std::to_string(x.columnIndex) + "/" +
                  std::to_string(x.columnCount) + "|" +
                  std::to_string(static_cast<std::int32_t>(x.grbit)));
    EXPECT_EQ(ours, theirs);
  }
}

TEST(JetAgainstMdbtools, ReadsTheSameRows) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    expectRowsAsMdbtools(db, file);
  }
}

}  // namespace
}  // namespace brenik::jet
