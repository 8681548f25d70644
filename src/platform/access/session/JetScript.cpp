/*
 * Writes Jet SQL text for catalog changes. JetStatements turns a table, column, index or key of
 * the platform catalog into one or more statements, and text() joins a script's statements into
 * lines. Column definitions go through typeName, which maps ADO type numbers to Jet type names,
 * and through expression, which checks a default before it is written. createTable writes the
 * CREATE TABLE first, then the statements that need the table to exist. refuseLinkNotMade and
 * refuseKindNotMade are also called from JetSession, so a run and its script refuse the same
 * things.
 */
#include "platform/access/session/JetScript.h"

#include "platform/access/format/Errors.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

using namespace platform;

// An empty or null property counts as false.
bool isTrue(const Value& v) { return !v.isEmpty() && !v.isNull() && v.boolean(); }

bool has(const Column& c, const std::string& name, bool whenTrue) {
  // A missing property is neither true nor false. has(c, Nullable, false) holds only when Nullable
  // is present and false.
  return c.HasProperty(name) && isTrue(c.Property(name)) == whenTrue;
}

std::string typeName(const Column& c) {
  // Refused kinds throw before any type name is chosen.
  refuseKindNotMade(c);
  // Only the binary and text kinds use the size. For example, DefinedSize 50 on VarWChar gives
  // "text(50)".
  const std::string size = "(" + std::to_string(c.DefinedSize) + ")";
  switch (c.Type) {
    case adType::SmallInt: return "short";
    // An AutoIncrement long is written as counter.
    case adType::Integer: return has(c, prop::AutoIncrement, true) ? "counter" : "long";
    case adType::Single: return "single";
    case adType::Double: return "double";
    case adType::Currency: return "currency";
    case adType::Date:
    case adType::DBTimeStamp: return "datetime";
    case adType::Boolean: return "yesno";
    case adType::TinyInt: return "byte";
    case adType::Guid: return "guid";
    case adType::Binary: return "binary" + size;
    case adType::VarBinary: return "varbinary" + size;
    case adType::Char:
    case adType::WChar: return "char" + size;
    case adType::VarChar:
    case adType::VarWChar: return "text" + size;
    case adType::LongVarChar:
    case adType::LongVarWChar: return "memo";
    case adType::LongVarBinary: return "longbinary";
    case adType::Numeric:
      // A precision of 0 falls back to 18. Precision 0 with NumericScale 2 gives "decimal(18,2)".
      return "decimal(" + std::to_string(c.Precision > 0 ? c.Precision : 18) + "," +
             std::to_string(c.NumericScale) + ")";
    default:
      throw Failure(jet::kJetCommand, "El tipo de datos " + std::to_string(c.Type) +
                                          " del campo '" + c.Name + "' no existe en Access.");
  }
}

// A default is an expression, written as Jet keeps it; one that could end the statement or
// run past its line is refused.
std::string expression(const Value& v, const std::string& column) {
  // Walks the text once. Inside a quote ("...", '...', [...] or #...#) only the closing character
  // counts. Outside a quote, parentheses must balance without going below zero, and a ';' fails. A
  // CR or LF fails even inside quotes, because it is checked first. "Date()" and "'a;b'" pass;
  // "x;y", "1)" and "'open" fail.
  const std::string text = v.text();
  int depth = 0;
  char quote = 0;
  bool closed = true;
  for (char ch : text) {
    if (ch == '\r' || ch == '\n') closed = false;
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'' || ch == '[' || ch == '#') {
      quote = ch == '[' ? ']' : ch;
    } else if (ch == '(') {
      ++depth;
    } else if ((ch == ')' && --depth < 0) || ch == ';') {
      closed = false;
    }
  }
  if (!closed || quote || depth != 0)
    throw Failure(jet::kJetCommand,
                  "El valor predeterminado del campo '" + column + "' no es una expresión válida.");
  return text;
}

bool hasDefault(const Column& c) {
  if (!c.HasProperty(prop::Default)) return false;
  const Value& d = c.Property(prop::Default);
  // A default that is empty, null or empty text counts as none, so no DEFAULT clause is written.
  return !d.isEmpty() && !d.isNull() && !d.text().empty();
}

std::string definition(const Column& c) {
  std::string out = bracketName(c.Name) + " " + typeName(c);
  // Yes/no columns never get NOT NULL. Other columns get it only when Nullable is present and
  // false.
  if (c.Type != adType::Boolean && has(c, prop::Nullable, false)) out += " NOT NULL";
  if (hasDefault(c)) out += " DEFAULT " + expression(c.Property(prop::Default), c.Name);
  return out;
}

std::string names(const Collection<Column>& columns, bool related = false) {
  std::string out;
  for (const auto& c : columns)
    out += (out.empty() ? "" : ", ") + bracketName(related ? c->RelatedColumn() : c->Name);
  return out;
}

// An index's fields, each in its order.
std::string keyFields(const Collection<Column>& columns) {
  std::string out;
  for (const auto& c : columns)
    out += (out.empty() ? "" : ", ") + bracketName(c->Name) + (c->Descending ? " DESC" : "");
  return out;
}

std::string alterColumn(const std::string& table, const std::string& column) {
  return "ALTER TABLE " + bracketName(table) + " ALTER COLUMN " + bracketName(column) + " ";
}

const char* rule(int r) {
  // Only cascade and set-null have a clause. Any other rule yields nullptr, and no ON clause is
  // written.
  switch (r) {
    case adRICascade: return "CASCADE";
    case adRISetNull: return "SET NULL";
    default: return nullptr;
  }
}

class JetStatements : public Statements {
 public:
  std::vector<std::string> createTable(const Table& table) const override {
    refuseLinkNotMade(table);
    std::string sql = "CREATE TABLE " + bracketName(table.Name) + " (";
    bool first = true;
    for (const auto& c : table.Columns()) {
      sql += (first ? "" : ", ") + definition(*c);
      first = false;
    }
    std::vector<std::string> out{sql + ")"};
    // The zero-length rules come after the CREATE TABLE because they alter columns that must
    // already exist. Indexes and keys follow for the same reason.
    for (const auto& c : table.Columns())
      if (has(*c, prop::AllowZeroLength, true))
        out.push_back(alterColumn(table.Name, c->Name) + "SET ALLOW ZERO LENGTH");
    for (const auto& i : table.Indexes())
      for (auto& s : createIndex(table.Name, *i)) out.push_back(std::move(s));
    for (const auto& k : table.Keys())
      for (auto& s : createKey(table.Name, *k)) out.push_back(std::move(s));
    return out;
  }

  std::vector<std::string> addColumn(const std::string& table, const Column& column) const override {
    std::vector<std::string> out{"ALTER TABLE " + bracketName(table) + " ADD COLUMN " +
                                 definition(column)};
    if (has(column, prop::AllowZeroLength, true))
      out.push_back(alterColumn(table, column.Name) + "SET ALLOW ZERO LENGTH");
    return out;
  }

  std::vector<std::string> setColumnProperty(const std::string& table, const Column& column,
                                             const std::string& name,
                                             const Value& value) const override {
    const std::string head = alterColumn(table, column.Name);
    const bool empty = value.isEmpty() || value.isNull();
    if (equalsIgnoreCase(name, prop::Default))
      return {empty || value.text().empty() ? head + "DROP DEFAULT"
                                            : head + "SET DEFAULT " + expression(value, column.Name)};
    if (equalsIgnoreCase(name, prop::AllowZeroLength))
      return {head + (isTrue(value) ? "SET" : "DROP") + " ALLOW ZERO LENGTH"};
    // Nullable true drops NOT NULL and false sets it, the reverse sense of a required flag.
    if (equalsIgnoreCase(name, prop::Nullable))
      return {head + (isTrue(value) ? "DROP" : "SET") + " NOT NULL"};
    throw Failure(jet::kJetCommand,
                  "La propiedad '" + name + "' no se puede cambiar en un campo que ya existe.");
  }

  std::vector<std::string> createIndex(const std::string& table, const Index& index) const override {
    // A primary key is not written UNIQUE; it gets WITH PRIMARY instead. The nulls rule is written
    // only for indexes that are not primary.
    std::string sql = std::string(index.Unique && !index.PrimaryKey ? "CREATE UNIQUE INDEX "
                                                                    : "CREATE INDEX ") +
                      bracketName(index.Name) + " ON " + bracketName(table) + " (" +
                      keyFields(index.Columns()) + ")";
    if (index.PrimaryKey)
      sql += " WITH PRIMARY";
    else if (index.IndexNulls == adIndexNullsDisallow)
      sql += " WITH DISALLOW NULL";
    else if (index.IndexNulls == adIndexNullsIgnore)
      sql += " WITH IGNORE NULL";
    return {sql};
  }

  std::vector<std::string> createKey(const std::string& table, const Key& key) const override {
    std::string sql = "ALTER TABLE " + bracketName(table) + " ADD CONSTRAINT " +
                      bracketName(key.Name) + " ";
    if (key.Type == adKeyPrimary) return {sql + "PRIMARY KEY (" + names(key.Columns()) + ")"};
    if (key.Type == adKeyUnique) return {sql + "UNIQUE (" + names(key.Columns()) + ")"};
    // Any key that is not primary or unique is written as a foreign key, with its two column lists
    // paired by position.
    sql += "FOREIGN KEY (" + names(key.Columns()) + ") REFERENCES " +
           bracketName(key.RelatedTable) + " (" + names(key.Columns(), true) + ")";
    if (const char* r = rule(key.UpdateRule)) sql += std::string(" ON UPDATE ") + r;
    if (const char* r = rule(key.DeleteRule)) sql += std::string(" ON DELETE ") + r;
    return {sql};
  }

  std::vector<std::string> dropKey(const std::string& table, const Key& key) const override {
    return {"ALTER TABLE " + bracketName(table) + " DROP CONSTRAINT " + bracketName(key.Name)};
  }

  // One statement a line, each ended by ";" (Jet runs them one at a time).
  std::string text(const Script& script) const override {
    std::string out;
    for (const auto& change : script.changes())
      for (std::string s : change.statements) {
        while (!s.empty() && (s.back() == ';' || s.back() == ' ')) s.pop_back();
        out += s + ";\n";
      }
    return out;
  }
};

}  // namespace

void refuseLinkNotMade(const Table& t) {
  // "LINK" is the type text JetSession gives a linked table when it loads the catalog.
  if (t.Type == "LINK")
    throw Failure(jet::kJetCommand, "La tabla '" + t.Name + "' del modelo está vinculada a otra base "
                                    "de datos: este programa no crea vínculos.");
}

void refuseKindNotMade(const Column& c) {
  if (c.Type == 136)  // adChapter
    throw Failure(jet::kJetCommand,
                  "El campo '" + c.Name + "' es de datos adjuntos o multivalor (Access 2007 o "
                  "posterior): sus valores viven en una tabla oculta que este programa no crea.");
  // Access marks a file that holds one so that older versions do not open it; no file here shows
  // how.
  if (c.Type == 20)  // adBigInt
    throw Failure(jet::kJetCommand, "El campo '" + c.Name + "' es de tipo Número grande (Access "
                                    "2016 o posterior), que este programa todavía no crea.");
}

// Each call makes a new JetStatements, which holds no state.
std::shared_ptr<const Statements> jetStatements() { return std::make_shared<JetStatements>(); }

}  // namespace brenik::access
