#include "platform/access/session/QueryColumns.h"

#include "util/Text.h"

namespace brenik::jet {

namespace {

// MSysQueries attributes.
constexpr int kInputTable = 5;
constexpr int kOutputColumn = 6;

struct Input {
  std::string table, alias;
};

// Splits "[Table 1].[col]" or "Table1.col" into its names; empty when the text is anything but
// a dotted list of names (a function call, an operator, a literal).
std::vector<std::string> names(const std::string& expr) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < expr.size(); ++i) {
    const char c = expr[i];
    if (c == '[') {
      const auto close = expr.find(']', i);
      if (close == std::string::npos) return {};
      out.back() += expr.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '.') {
      out.emplace_back();
    } else if (std::string_view("()+-/\\&=<>,\"' ").find(c) != std::string_view::npos) {
      return {};
    } else {
      out.back() += c;
    }
  }
  for (const auto& n : out)
    if (n.empty()) return {};
  return out;
}

}  // namespace

std::map<std::int32_t, std::vector<QueryColumn>> queryColumns(Database& db) {
  std::map<std::int32_t, std::vector<QueryColumn>> out;
  if (!db.findObject("MSysQueries")) return out;
  const TableDef def = db.tableDef("MSysQueries");
  const int idCol = def.findColumn("ObjectId"), attrCol = def.findColumn("Attribute"),
            name1Col = def.findColumn("Name1"), name2Col = def.findColumn("Name2"),
            exprCol = def.findColumn("Expression");
  if (idCol < 0 || attrCol < 0 || name1Col < 0 || name2Col < 0 || exprCol < 0) return out;
  const auto text = [](const Value& v) { return v.isNull() || v.isEmpty() ? std::string() : v.text(); };

  struct Query {
    std::vector<Input> inputs;
    std::vector<std::pair<std::string, std::string>> outputs;  // alias, expression
  };
  std::map<std::int32_t, Query> queries;
  db.scan(def, [&](const Row& r) {
    const Value& attr = r[static_cast<std::size_t>(attrCol)];
    const Value& id = r[static_cast<std::size_t>(idCol)];
    if (attr.isNull() || id.isNull()) return true;
    Query& q = queries[static_cast<std::int32_t>(id.number())];
    const int a = static_cast<int>(attr.number());
    if (a == kInputTable)
      q.inputs.push_back({text(r[static_cast<std::size_t>(name1Col)]),
                          text(r[static_cast<std::size_t>(name2Col)])});
    else if (a == kOutputColumn)
      q.outputs.emplace_back(text(r[static_cast<std::size_t>(name1Col)]),
                             text(r[static_cast<std::size_t>(exprCol)]));
    return true;
  });

  std::map<std::string, std::vector<std::string>, std::less<>> columnsOf;  // by upper table name
  const auto tableColumns = [&](const std::string& table) -> const std::vector<std::string>& {
    const std::string key = upper(table);
    auto it = columnsOf.find(key);
    if (it == columnsOf.end()) {
      std::vector<std::string> cols;
      if (db.findObject(table))
        for (const auto& c : db.tableDef(table).columns) cols.push_back(c.name);
      it = columnsOf.emplace(key, std::move(cols)).first;
    }
    return it->second;
  };
  const auto has = [](const std::vector<std::string>& cols, const std::string& name) {
    for (const auto& c : cols)
      if (equalsIgnoreCase(c, name)) return true;
    return false;
  };

  for (const auto& [id, q] : queries) {
    std::vector<QueryColumn>& cols = out[id];
    std::vector<bool> named;  // whether the query gave the column its name
    for (const auto& [alias, expr] : q.outputs) {
      const auto parts = names(expr);
      if (parts.empty() || parts.size() > 2) continue;
      const std::string column = parts.back();
      // The tables the name may come from: the one named (by alias or name), or every input.
      std::vector<std::string> from;
      for (const auto& in : q.inputs)
        if (parts.size() == 1 || equalsIgnoreCase(in.alias.empty() ? in.table : in.alias, parts[0]) ||
            equalsIgnoreCase(in.table, parts[0]))
          from.push_back(in.table);
      for (const auto& table : from) {
        const auto& available = tableColumns(table);
        if (column == "*") {
          for (const auto& c : available) {
            cols.push_back({c, table, c});
            named.push_back(false);
          }
        } else if (has(available, column)) {
          cols.push_back({alias.empty() ? column : alias, table, column});
          named.push_back(!alias.empty());
          break;
        }
      }
    }
    // Two columns of the same name from different tables are both shown as "table.column".
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (!named[i]) ++seen[upper(cols[i].name)];
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (!named[i] && seen[upper(cols[i].name)] > 1) cols[i].name = cols[i].table + "." + cols[i].column;
  }
  return out;
}

}  // namespace brenik::jet
