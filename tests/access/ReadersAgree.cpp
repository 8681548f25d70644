#include "ReadersAgree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>

#include "MdbTools.h"
#include "MdbValues.h"
#include "platform/access/file/Database.h"
#include "platform/access/read/Rows.h"

namespace brenik::jet::test {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + "\n";
  return out;
}

// Our rows of a table, each with what the other readers cannot read in it. Both take a row's
// fixed columns to be its column count less its variable slots, and give the first that many
// fixed columns of the table, in order, a value: a row written before a fixed column was added
// and after another was dropped leads them to read the new column from past the row's fixed
// part, where mdbtools drops the row ("Invalid data location") and mdb-reader reads garbage.
// Access reads the new column as null (the row's column count ends before it), and Access-made
// files have such rows too. Apart from that, a column added after the row was written whose
// null-mask bit lies past the row's mask has its bit read from whatever bytes follow.
struct OurRows {
  std::vector<Row> rows;
  std::vector<std::vector<bool>> unreadable;
  std::vector<bool> misread;  // the whole row
};

OurRows ourRows(Database& db, const TableDef& t) {
  OurRows out;
  scanStoredRows(db.pager(), t, [&](const Bytes& bytes) {
    const StoredRow stored(db.format(), t, bytes);
    const std::size_t count = stored.columnCount(), maskBits = (count + 7) / 8 * 8;
    const std::size_t fixedInRow = count - std::min(count, stored.varSlots());
    std::vector<bool> unreadable(t.columns.size());
    std::size_t fixedFound = 0;
    bool misread = false;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      unreadable[i] = c.number >= maskBits;
      if (!c.fixed()) continue;
      const bool theyTakeIt = fixedFound < fixedInRow;
      fixedFound += theyTakeIt;
      misread = misread || (theyTakeIt && c.number >= count);
    }
    out.rows.push_back(decodeRow(db.pager(), t, bytes));
    out.unreadable.push_back(std::move(unreadable));
    out.misread.push_back(misread);
    return true;
  });
  return out;
}

// The table's first whole-number column, which every reader gives exactly: their rows are
// found by its value.
std::optional<std::size_t> wholeNumberColumn(const TableDef& t) {
  for (std::size_t c = 0; c < t.columns.size(); ++c)
    if (const ColumnType k = t.columns[c].kind();
        k == ColumnType::Byte || k == ColumnType::Integer || k == ColumnType::Long)
      return c;
  return std::nullopt;
}

// Our rows against another reader's, in any order: mdbtools lists a row moved to an overflow
// page where it lives, our reader where it was written first. `same(i, r)` compares our i-th
// row with their r-th; `whole(r, c)` is the whole number in column c of their r-th row, when
// it reads as one.
void expectSameRows(const TableDef& t, const OurRows& ours, std::size_t theirs,
                    const std::function<bool(std::size_t, std::size_t)>& same, const char* reader,
                    const std::function<std::optional<std::int64_t>(std::size_t, std::size_t)>& whole) {
  const auto misread = static_cast<std::size_t>(std::count(ours.misread.begin(), ours.misread.end(), true));
  if (misread == 0) {
    ASSERT_EQ(ours.rows.size(), theirs) << reader;
  } else {
    ASSERT_LE(ours.rows.size() - misread, theirs) << reader;
    ASSERT_LE(theirs, ours.rows.size()) << reader;
  }
  // The orders agree in runs, up or down (rows that moved are listed together elsewhere, the
  // last of a page first), so their rows next to a recent match are tried first, most recent
  // first; then those with the same key; only then all of theirs.
  constexpr std::size_t kRuns = 16;
  std::vector<std::size_t> after;
  std::vector<bool> used(theirs, false);
  const auto take = [&](std::size_t i, std::size_t r) {
    return r < theirs && !used[r] && same(i, r);
  };
  const std::optional<std::size_t> key = wholeNumberColumn(t);
  std::unordered_multimap<std::int64_t, std::size_t> byKey;
  if (key)
    for (std::size_t r = 0; r < theirs; ++r)
      if (const auto k = whole(r, *key)) byKey.emplace(*k, r);
  for (std::size_t i = 0; i < ours.rows.size(); ++i) {
    if (ours.misread[i]) continue;
    std::size_t r = theirs;
    if (const auto run =
            std::find_if(after.begin(), after.end(), [&](std::size_t a) { return take(i, a); });
        run != after.end()) {
      r = *run;
      after.erase(run);
    } else if (key && !ours.unreadable[i][*key]) {
      const Value& v = ours.rows[i][*key];
      if (!v.isNull() && !v.isEmpty()) {
        const auto [from, to] = byKey.equal_range(static_cast<std::int64_t>(v.number()));
        for (auto it = from; it != to && r == theirs; ++it)
          if (take(i, it->second)) r = it->second;
      }
    }
    for (std::size_t k = 0; k < theirs && r == theirs; ++k)
      if (take(i, k)) r = k;
    EXPECT_LT(r, theirs) << "fila que " << reader << " no tiene: " << describe(ours.rows[i]);
    if (r == theirs) continue;
    used[r] = true;
    after.insert(after.begin(), {r + 1, r - 1});  // r - 1 wraps past 0 to no row at all
    if (after.size() > kRuns) after.resize(kRuns);
  }
}

// The type names mdb-reader gives.
const char* mdbReaderType(const Column& c) {
  switch (c.kind()) {
    case ColumnType::Boolean: return "boolean";
    case ColumnType::Byte: return "byte";
    case ColumnType::Integer: return "integer";
    case ColumnType::Long: return "long";
    case ColumnType::Money: return "currency";
    case ColumnType::Single: return "float";
    case ColumnType::Double: return "double";
    case ColumnType::DateTime: return "datetime";
    case ColumnType::Binary: return "binary";
    case ColumnType::Text: return "text";
    case ColumnType::Ole: return "ole";
    case ColumnType::Memo: return "memo";
    case ColumnType::Guid: return "repid";
    case ColumnType::Numeric: return "numeric";
  }
  switch (c.type) {
    case acetype::kComplex: return "complex";
    case acetype::kBigInt: return "bigint";
    case acetype::kExtDate: return "datetimextended";
  }
  return nullptr;  // a type mdb-reader does not know either
}

// mdb-reader writes a Date/Time Extended value "yyyy.mm.dd hh:mm:ss" and nine digits of
// nanoseconds; ours has seven digits of 100 ns.
std::string mdbReaderExtendedDate(const std::string& ours) {
  std::string out = ours + "00";
  for (const std::size_t dot : {4, 7}) out[dot] = '.';
  return out;
}

bool close(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

bool sameAsMdbReader(const Column& c, const Value& ours, const json& theirs) {
  // mdb-reader reads a calculated value's wrapper as if it were the value.
  if (c.calculated) return true;
  if (c.kind() == ColumnType::Boolean) return theirs.is_boolean() && theirs.get<bool>() == isTrue(ours);
  if (ours.isNull() || theirs.is_null()) return ours.isNull() && theirs.is_null();
  switch (c.kind()) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Double:
      return theirs.is_number() && close(ours.number(), theirs.get<double>(), 1e-9);
    case ColumnType::Money:
    case ColumnType::Numeric:
      return theirs.is_string() && close(ours.number(), std::strtod(theirs.get<std::string>().c_str(), nullptr), 1e-9);
    case ColumnType::DateTime:
      return theirs.contains("ms") && theirs["ms"].is_number() &&
             std::llround((ours.number() - 25569) * 86400000.0) == theirs["ms"].get<long long>();
    case ColumnType::Text:
    case ColumnType::Memo: {
      if (!theirs.is_string()) return false;
      const std::string t = theirs.get<std::string>(), o = ours.text();
      // Uncompressed text that begins with U+FEFF starts with the bytes FF FE, the marker of
      // compressed text, as Access reads it (cotejo_general.mdb); mdb-reader keeps the U+FEFF.
      const std::string bom = "\xEF\xBB\xBF";
      return t == o || t == o.substr(0, o.find('\0')) || (t.rfind(bom, 0) == 0 && t.substr(3) == o);
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
      return theirs.contains("hex") && theirs["hex"].get<std::string>() == hex(ours, false);
    case ColumnType::Guid: {
      if (!theirs.is_string()) return false;
      // mdb-reader writes GUIDs in lower case and without braces.
      std::string t = theirs.get<std::string>(), o = ours.text();
      for (std::string* s : {&t, &o}) {
        std::erase_if(*s, [](char ch) { return ch == '{' || ch == '}'; });
        for (char& ch : *s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      }
      return t == o;
    }
    case ColumnType::Boolean:
      break;
  }
  switch (c.type) {
    case acetype::kExtDate:
      return theirs.is_string() && theirs.get<std::string>() == mdbReaderExtendedDate(ours.text());
    case acetype::kBigInt:
      return theirs.is_string() && theirs.get<std::string>() == ours.text();
  }
  // Complex columns: mdb-reader gives the rows of the hidden table, we give their key.
  return true;
}

}  // namespace

std::string mdbReaderMissing() {
  static const std::string why = []() -> std::string {
    if (std::system("command -v node >/dev/null 2>&1") != 0)
      return "node no está instalado (paquete nodejs; scripts/deps.sh)";
    const fs::path dir = BRENIK_NPM_CACHE;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path installed = dir / "node_modules" / "mdb-reader" / "package.json";
    if (!fs::exists(installed)) {
      // Several test processes may get here at once: one installs, the others wait for it.
      const std::string d = quote(dir.string());
      run("flock " + d + "/.lock sh -c 'test -f " + quote(installed.string()) +
          " || timeout 300 npm install --prefix " + d +
          " --no-audit --no-fund --fetch-retries=1 mdb-reader@3 >" + d + "/npm.log 2>&1'");
      if (!fs::exists(installed))
        return "npm no ha podido instalar mdb-reader en " + dir.string() +
               " (¿sin acceso al registro de npm?); véase " + (dir / "npm.log").string();
    }
    // Copied under a name of this process's own, then renamed over the script: test programs
    // run side by side, and one must never see the script half written by another.
    const fs::path mine = dir / ("mdb_reader_dump.mjs." + std::to_string(::getpid()));
    fs::copy_file(fs::path(BRENIK_ACCESS_TESTS) / "mdb_reader_dump.mjs", mine,
                  fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(mine, dir / "mdb_reader_dump.mjs", ec);
    if (ec) return "no se puede copiar mdb_reader_dump.mjs a " + dir.string() + ": " + ec.message();
    return {};
  }();
  return why;
}

void expectColumnsAsMdbtools(Database& db, const std::string& file) {
  const auto theirs = mdbSchema(file);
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
      const MdbColumn& m = it->second.columns[i];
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
        // What Access stores is ours ("No" in odbcLinkerTestV2007.accdb's Lokal.BackEnd);
        // mdb-schema rewrites some of it (there, as FALSE).
        EXPECT_EQ(m.defaultValue.value_or("(sin valor)"), mdbSchemaDefault(def.text()))
            << def.text();
      }
    }
  }
  std::set<std::string> theirTables;
  for (const auto& [name, table] : theirs)
    if (!table.columns.empty()) theirTables.insert(name);
  EXPECT_EQ(userTables, theirTables);
}

// In any order: mdbtools lists a catalog row moved to another page where it now lives.
void expectTablesAsMdbtools(Database& db, const std::string& file) {
  std::vector<std::string> ours;
  for (const CatalogObject& o : db.objects())
    if (o.isTable()) ours.push_back(o.name);
  std::vector<std::string> theirs = mdbTables(file);
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  EXPECT_EQ(ours, theirs);
}

void expectRowsAsMdbtools(Database& db, const std::string& file) {
  expectTablesAsMdbtools(db, file);
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable()) continue;
    SCOPED_TRACE("tabla " + o.name);
    const TableDef t = db.tableDef(o.tablePage());
    auto theirs = mdbExport(file, o.name);
    ASSERT_FALSE(theirs.empty());
    theirs.erase(theirs.begin());
    const OurRows ours = ourRows(db, t);
    expectSameRows(t, ours, theirs.size(), [&](std::size_t i, std::size_t r) {
      return sameRow(t, ours.rows[i], theirs[r], ours.unreadable[i]);
    }, "mdbtools", [&](std::size_t r, std::size_t c) -> std::optional<std::int64_t> {
      if (theirs[r].size() <= c) return std::nullopt;
      const std::string& s = theirs[r][c];
      char* end = nullptr;
      const long long n = std::strtoll(s.c_str(), &end, 10);
      if (s.empty() || *end != '\0') return std::nullopt;
      return n;
    });
  }
}

void expectSameAsMdbReader(Database& db, const std::string& file) {
  const fs::path dir = BRENIK_NPM_CACHE;
  // In UTC: mdb-reader writes the year of an extended date in the local time zone.
  const std::string out =
      run("TZ=UTC node " + quote((dir / "mdb_reader_dump.mjs").string()) + " " + quote(file));
  const json dump = json::parse(out, nullptr, false);
  ASSERT_FALSE(dump.is_discarded() || !dump.contains("tables")) << "mdb-reader no ha leído el fichero: " << out;
  std::map<std::string, const json*> theirs;
  for (const json& t : dump["tables"]) theirs[t["name"].get<std::string>()] = &t;
  std::set<std::string> ours;
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable()) continue;
    ours.insert(o.name);
    SCOPED_TRACE("tabla " + o.name + " (mdb-reader)");
    const auto it = theirs.find(o.name);
    ASSERT_NE(it, theirs.end());
    const json& table = *it->second;
    const TableDef t = db.tableDef(o.tablePage());
    if (table.contains("error")) {
      // Access's own binary type 0x11 (MSysAccessObjects) is one mdb-reader does not know; of
      // complex columns it reads attachments only, and fails on multi-valued ones.
      const bool unreadable = std::any_of(t.columns.begin(), t.columns.end(), [](const Column& c) {
        return mdbReaderType(c) == nullptr || c.type == acetype::kComplex;
      });
      EXPECT_TRUE(unreadable) << "mdb-reader no lee la tabla: " << table["error"];
      continue;
    }
    const json& columns = table["columns"];
    ASSERT_EQ(columns.size(), t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      SCOPED_TRACE("columna " + c.name);
      EXPECT_EQ(columns[i]["name"].get<std::string>(), c.name);
      if (const char* type = mdbReaderType(c)) {
        EXPECT_EQ(columns[i]["type"].get<std::string>(), type);
      }
      if (c.kind() == ColumnType::Text || c.kind() == ColumnType::Binary) {
        EXPECT_EQ(columns[i]["size"].get<long>(), c.length);
      }
    }
    const json& rows = table["rows"];
    const OurRows ours = ourRows(db, t);
    expectSameRows(t, ours, rows.size(), [&](std::size_t i, std::size_t r) {
      for (std::size_t c = 0; c < t.columns.size(); ++c)
        if (!ours.unreadable[i][c] && !sameAsMdbReader(t.columns[c], ours.rows[i][c], rows[r][c]))
          return false;
      return true;
    }, "mdb-reader", [&](std::size_t r, std::size_t c) -> std::optional<std::int64_t> {
      const json& v = rows[r][c];
      if (!v.is_number_integer()) return std::nullopt;
      return v.get<std::int64_t>();
    });
  }
  std::set<std::string> names;
  for (const auto& [name, t] : theirs) names.insert(name);
  EXPECT_EQ(ours, names);
}

void expectReadersAgree(const std::string& path) {
  SCOPED_TRACE("tres lectores de " + path);
  Database db = Database::open(path);
  EXPECT_EQ(lines(checkDatabase(db).findings), "") << "el comprobador encuentra problemas";
  // Both are dependencies of the project (scripts/deps.sh): without one the check is not made.
  if (const std::string why = mdbtoolsMissing(); !why.empty()) {
    ADD_FAILURE() << "sin mdbtools: " << why;
  } else {
    expectColumnsAsMdbtools(db, path);
    expectRowsAsMdbtools(db, path);
  }
  if (const std::string why = mdbReaderMissing(); !why.empty())
    ADD_FAILURE() << "sin mdb-reader: " << why;
  else
    expectSameAsMdbReader(db, path);
}

}  // namespace brenik::jet::test
