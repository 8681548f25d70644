// Every fixture read by our reader and by Debian's mdbtools must say the same things.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "Fixtures.h"
#include "platform/access/Database.h"
#include "platform/access/Values.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::allFixtureFiles;

#define SKIP_WITHOUT_ORACLE()                                                               \
  do {                                                                                      \
    SKIP_WITHOUT_FIXTURES();                                                                \
    if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why; \
  } while (0)

std::string accessTypeName(const Column& c) {
  switch (c.kind()) {
    case ColumnType::Boolean:
      return "Boolean";
    case ColumnType::Byte:
      return "Byte";
    case ColumnType::Integer:
      return "Integer";
    case ColumnType::Long:
      return "Long Integer";
    case ColumnType::Money:
      return "Currency";
    case ColumnType::Single:
      return "Single";
    case ColumnType::Double:
      return "Double";
    case ColumnType::DateTime:
      return "DateTime";
    case ColumnType::Binary:
      return "Binary";
    case ColumnType::Text:
      return "Text";
    case ColumnType::Ole:
      return "OLE";
    case ColumnType::Memo:
      return "Memo/Hyperlink";
    case ColumnType::Guid:
      return "Replication ID";
    case ColumnType::Numeric:
      return "Numeric";
  }
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "Unknown_%04x", c.type);
  return unknown;
}

// mdbtools writes each UTF-16 unit of a character beyond U+FFFF (an emoji) as '?'.
std::string mdbtoolsText(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xF8) == 0xF0) {
      out += "??";
      i += 3;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

bool isTrue(const Value& v) { return v.kind() == Value::Kind::Boolean && v.boolean(); }

std::string hex(const Value& v, bool upToZero) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v.text()) {
    if (c == 0 && upToZero) break;
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// An OLE date as mdb-export -T '%Y-%m-%d %H:%M:%S' writes it (seconds rounded).
std::string dateText(double ole) {
  // The time counts forward from the day, also before 1899.
  long long days = static_cast<long long>(ole);
  long long seconds = std::llround(std::fabs(ole - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  long long z = days - 25569 + 719468;  // civil date from days since 1970 (H. Hinnant)
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d,
                seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// mdbtools writes GUIDs without the hyphen between the fourth and fifth groups.
std::string mdbtoolsGuid(std::string g) { return g.size() == 38 ? g.erase(24, 1) : g; }

// Whether one value reads as mdb-export's text for it.
bool sameField(const Column& c, const Value& ours, const std::string& theirs) {
  // mdbtools reads a calculated value's wrapper as if it were the value.
  if (c.calculated) return true;
  if (c.kind() == ColumnType::Boolean) return theirs == (isTrue(ours) ? "1" : "0");
  if (ours.isNull()) return theirs == "<NULL>";
  // mdb-export writes a present field of zero length as a null.
  if (theirs == "<NULL>" &&
      (ours.kind() == Value::Kind::Text || ours.kind() == Value::Kind::Binary) &&
      ours.text().empty())
    return true;
  switch (c.kind()) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
      return ours.text() == theirs;
    case ColumnType::Guid: {
      // In hex mode mdb-export writes in hex the GUID's text in its own form.
      const std::string g = mdbtoolsGuid(ours.text());
      return hex(Value::binary({g.begin(), g.end()}), false) == theirs;
    }
    case ColumnType::Text:
    case ColumnType::Memo:
      // Some stored texts end in a zero character, where mdbtools' C strings stop.
      return mdbtoolsText(ours.text().substr(0, ours.text().find('\0'))) == theirs;
    case ColumnType::Money: {
      char buf[64];
      const long long scaled = std::llround(ours.number() * 10000);
      std::snprintf(buf, sizeof buf, "%s%lld.%04lld", scaled < 0 ? "-" : "",
                    std::llabs(scaled) / 10000, std::llabs(scaled) % 10000);
      return buf == theirs;
    }
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Numeric: {
      const double t = std::strtod(theirs.c_str(), nullptr);
      return std::fabs(ours.number() - t) <= 1e-6 * std::max(1.0, std::fabs(t));
    }
    case ColumnType::DateTime:
      return dateText(ours.number()) == theirs;
    case ColumnType::Binary: {
      // mdb-export passes short binary fields through C strings: they end at a zero byte,
      // and one that starts with it comes out as a null.
      const std::string h = hex(ours, true);
      return (h.empty() ? "<NULL>" : h) == theirs;
    }
    case ColumnType::Ole:
      return hex(ours, false) == theirs;
    case ColumnType::Boolean:
      break;
  }
  // Attachments and multi-valued fields: the key of their rows in the hidden table.
  if (c.type == acetype::kComplex) return ours.text() == theirs;
  return true;  // types mdbtools does not decode
}

bool sameRow(const TableDef& t, const Row& ours, const std::vector<std::string>& theirs) {
  if (theirs.size() != t.columns.size()) return false;
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    if (!sameField(t.columns[c], ours[c], theirs[c])) return false;
  return true;
}

std::string describe(const Row& row) {
  std::string out;
  for (const Value& v : row) {
    if (!out.empty()) out += " | ";
    out += v.isNull() ? "<NULL>" : v.kind() == Value::Kind::Binary ? "<binario>" : v.text();
  }
  return out;
}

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

TEST(JetAgainstMdbtools, ListsTheSameTables) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    std::vector<std::string> ours;
    for (const CatalogObject& o : db.objects())
      if (o.isTable()) ours.push_back(o.name);
    // In any order: mdbtools lists a catalog row moved to an overflow page where it now
    // lives (complexDataTestV2007.accdb), this reader where it was written first.
    std::vector<std::string> theirs = test::mdbTables(file);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
  }
}

TEST(JetAgainstMdbtools, ReadsTheSameColumns) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    const auto theirs = test::mdbSchema(file);
    std::set<std::string> userTables;
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable() || o.isSystem()) continue;
      userTables.insert(o.name);
      SCOPED_TRACE("tabla " + o.name);
      const auto it = theirs.find(o.name);
      ASSERT_NE(it, theirs.end());
      const TableDef t = db.tableDef(o.tablePage());
      ASSERT_EQ(t.columns.size(), it->second.columns.size());
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        const test::MdbColumn& m = it->second.columns[i];
        SCOPED_TRACE("columna " + c.name);
        EXPECT_EQ(c.name, m.name);
        EXPECT_EQ(accessTypeName(c), m.type);
        if (c.calculated) {
          // mdbtools prints the size of the stored wrapper, or 255 when that is 0.
        } else if (c.kind() == ColumnType::Text) {
          EXPECT_EQ(std::to_string(db.format().unicode ? c.length / 2 : c.length), m.size);
        } else if (c.kind() == ColumnType::Numeric) {
          EXPECT_EQ(std::to_string(c.precision) + ", " + std::to_string(c.scale), m.size);
        }
        const bool required = isTrue(o.properties.value(c.name, "Required"));
        EXPECT_EQ(c.kind() == ColumnType::Boolean || required, m.notNull);
        const Value def = o.properties.value(c.name, "DefaultValue");
        if (def.isEmpty() && c.kind() == ColumnType::Boolean) {
          EXPECT_EQ(m.defaultValue, "FALSE");  // mdbtools' own default for booleans
        } else if (def.isEmpty()) {
          EXPECT_FALSE(m.defaultValue.has_value());
        } else {
          EXPECT_EQ(def.text(), m.defaultValue.value_or("(sin valor)"));
        }
      }
    }
    std::set<std::string> theirTables;
    for (const auto& [name, table] : theirs)
      if (!table.columns.empty()) theirTables.insert(name);
    EXPECT_EQ(userTables, theirTables);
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

TEST(JetAgainstMdbtools, ReadsTheSameProperties) {
  SKIP_WITHOUT_ORACLE();
  for (const std::string& file : allFixtureFiles()) {
    SCOPED_TRACE(file);
    Database db = Database::open(file);
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable() || o.isSystem()) continue;
      SCOPED_TRACE("tabla " + o.name);
      std::map<std::string, std::map<std::string, std::string>> ours;
      for (const PropertySet& s : o.properties.sets) {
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
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable()) continue;
      SCOPED_TRACE("tabla " + o.name);
      const TableDef t = db.tableDef(o.tablePage());
      const auto rows = db.rows(t);
      auto theirs = test::mdbExport(file, o.name);
      ASSERT_FALSE(theirs.empty());
      theirs.erase(theirs.begin());
      ASSERT_EQ(rows.size(), theirs.size());
      // Same rows in any order: mdbtools lists a row moved to an overflow page where it
      // lives, this reader where it was written first.
      std::vector<bool> used(theirs.size(), false);
      for (const Row& row : rows) {
        bool found = false;
        for (std::size_t r = 0; r < theirs.size() && !found; ++r)
          if (!used[r] && sameRow(t, row, theirs[r])) used[r] = found = true;
        EXPECT_TRUE(found) << "fila que mdbtools no tiene: " << describe(row);
      }
    }
  }
}

}  // namespace
}  // namespace brenik::jet
