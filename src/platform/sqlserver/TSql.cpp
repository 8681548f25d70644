/*
 * Produces T-SQL statement text from catalog objects: columns, indexes, keys and default values.
 * Names go through bracketName and values become literals via number, dateLiteral or hex digits,
 * while text defaults go through tsqlDefault and must pass isEnclosedExpression. createTable
 * reuses columnDefinition, createIndex and addKey, so a new table and one changed piece by piece
 * get the same clauses. A default that fails is recorded in Notes and left out; a bad type or
 * index filter throws instead.
 */
#include "platform/sqlserver/TSql.h"

#include <cmath>
#include <cstdio>

#include "platform/SqlText.h"
#include "platform/TSqlDefault.h"
#include "platform/sqlserver/Types.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::sqlserver::tsql {

using platform::Column;
using platform::Index;
using platform::Key;

namespace {

// %.17g keeps enough digits for a double to read back exactly: 0.1 becomes 0.10000000000000001.
std::string number(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  return buffer;
}

std::string dateLiteral(double ole) {
  // OLE date to 'yyyymmdd hh:mm:ss.mmm', the form SQL Server reads in every language.
  const double whole = std::floor(ole);
  double fraction = std::fabs(ole - whole);
  if (ole < 0 && ole != whole) fraction = 1 - fraction;
  // Days are counted so that each computed year runs from March, putting a leap day at its end,
  // and 146097 days make one 400-year era. Example: 25569.5 gives days 719468, era 4, doe 135080,
  // yoe 369, doy 306, mp 10, so d 1, m 1, y 1970, and ms 43200000: '19700101 12:00:00.000'.
  long days = static_cast<long>(whole) - 25569 + 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  const long ms = std::lround(fraction * 86400000.0);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "'%04ld%02ld%02ld %02ld:%02ld:%02ld.%03ld'", y, m, d,
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return buffer;
}

bool isNullable(const Column& c) {
  if (c.HasProperty(platform::prop::Nullable))
    return c.Property(platform::prop::Nullable).boolean();
  return (c.Attributes & platform::adColNullable) != 0;
}

bool isIdentity(const Column& c) {
  return c.HasProperty(platform::prop::AutoIncrement) &&
         c.Property(platform::prop::AutoIncrement).boolean();
}

// With related set, the referenced side's RelatedColumn is written and never DESC; otherwise A,
// and B descending, give "[A], [B] DESC".
std::string columnList(const platform::Collection<Column>& columns, bool related = false) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out += ", ";
    out += name(related ? c->RelatedColumn() : c->Name);
    if (c->Descending && !related) out += " DESC";
  }
  return out;
}

const char* rule(int r) {
  switch (r) {
    case platform::adRICascade:
      return "CASCADE";
    case platform::adRISetNull:
      return "SET NULL";
    case platform::adRISetDefault:
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

// " WHERE filter" of a filtered index; the filter is the server's own text, and it is sent
// only when it stays one expression.
std::string filterClause(const Index& index) {
  if (index.Filter.empty()) return {};
  // A filter that fails the check throws kRefused, so the whole CREATE INDEX fails rather than
  // going out without its filter.
  if (!platform::isEnclosedExpression(index.Filter))
    throw Failure(err::kRefused, "El filtro del índice '" + index.Name + "' no se puede enviar.");
  return " WHERE " + index.Filter;
}

}  // namespace

std::string name(const std::string& n) { return bracketName(n); }

std::string object(const std::string& schema, const std::string& table) {
  return schema.empty() ? name(table) : name(schema) + "." + name(table);
}

// Numbers and booleans get two pairs of parentheses, so true gives ((1)) and 2.5 gives ((2.5));
// dates and bytes get one pair.
std::string defaultExpression(const Value& value, const std::string& column) {
  switch (value.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Null:
      return {};
    case Value::Kind::Boolean:
      return value.boolean() ? "((1))" : "((0))";
    case Value::Kind::Integer:
    case Value::Kind::Double:
      return "((" + number(value.number()) + "))";
    case Value::Kind::Currency:
      return "((" + number(value.number()) + "))";
    case Value::Kind::Date:
      return "(" + dateLiteral(value.number()) + ")";
    case Value::Kind::Binary: {
      static const char* digits = "0123456789ABCDEF";
      std::string hex = "(0x";
      // Each byte becomes two uppercase hex digits, high nibble first: bytes 0x1F 0xA0 give
      // (0x1FA0), and no bytes give (0x).
      for (unsigned char b : value.text()) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
      }
      return hex + ")";
    }
    case Value::Kind::Text:
      break;
  }
  const std::string text = value.text();
  // Text that is empty or only whitespace counts as no default, not as an error.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  const auto converted = platform::tsqlDefault(text);
  if (!converted)
    throw Failure(err::kSyntax, "El valor predeterminado '" + text + "' del campo '" + column +
                                    "' no tiene equivalente en SQL Server: no se envía.");
  return platform::isEnclosedExpression(*converted) ? *converted : "(" + *converted + ")";
}

// Only a Failure from the default is caught; one from typeTextFor, such as a bad size, still
// leaves the function.
std::string columnDefinition(const Column& c, Notes& notes, bool inPrimaryKey) {
  std::string out = name(c.Name) + " " + typeTextFor(c);
  if (isIdentity(c)) out += " IDENTITY(1,1)";
  out += isNullable(c) && !isIdentity(c) && !inPrimaryKey ? " NULL" : " NOT NULL";
  if (c.HasProperty(platform::prop::Default)) {
    try {
      const std::string d = defaultExpression(c.Property(platform::prop::Default), c.Name);
      if (!d.empty()) out += " DEFAULT " + d;
    } catch (const Failure& f) {
      // The column is still written, just without DEFAULT, and the note says which default was
      // dropped and why.
      notes.push_back(f.description());
    }
  }
  return out;
}

std::vector<std::string> createTable(const std::string& schema, const platform::Table& table,
                                     Notes& notes) {
  const std::string target = object(schema, table.Name);
  // The first index marked PrimaryKey is preferred; only when none exists does the first primary
  // Key supply the columns, and with neither the table gets no PRIMARY KEY clause.
  const Index* primary = nullptr;
  for (const auto& i : table.Indexes())
    if (i->PrimaryKey && !primary) primary = i.get();
  const Key* primaryKey = nullptr;
  for (const auto& k : table.Keys())
    if (k->Type == platform::adKeyPrimary && !primaryKey) primaryKey = k.get();
  const platform::Collection<Column>* keyColumns = primary      ? &primary->Columns()
                                                   : primaryKey ? &primaryKey->Columns()
                                                                : nullptr;
  // Key columns are passed to columnDefinition so they come out NOT NULL, which a PRIMARY KEY on
  // them needs.
  const auto inKey = [&](const Column& c) {
    return keyColumns && keyColumns->Find(c.Name) != nullptr;
  };

  std::string sql = "CREATE TABLE " + target + " (";
  bool first = true;
  for (const auto& c : table.Columns()) {
    sql += (first ? "" : ", ") + columnDefinition(*c, notes, inKey(*c));
    first = false;
  }
  if (keyColumns)
    sql += ", CONSTRAINT " + name(platform::primaryKeyConstraint(table.Name)) + " PRIMARY KEY (" +
           columnList(*keyColumns) + ")";
  std::vector<std::string> out{sql + ")"};
  // The index already written as the PRIMARY KEY constraint is skipped; every other index, and
  // every non-primary key, becomes its own statement after CREATE TABLE, so the table exists
  // before they name it.
  for (const auto& i : table.Indexes())
    if (i.get() != primary) out.push_back(createIndex(target, table.Name, *i));
  for (const auto& k : table.Keys())
    if (k->Type != platform::adKeyPrimary)
      out.push_back(addKey(target, table.Name, *k, object(schema, k->RelatedTable)));
  return out;
}

std::string addColumn(const std::string& target, const Column& column, Notes& notes) {
  return "ALTER TABLE " + target + " ADD " + columnDefinition(column, notes);
}

std::string createIndex(const std::string& target, const std::string& table, const Index& index) {
  if (index.PrimaryKey)
    return "ALTER TABLE " + target + " ADD CONSTRAINT " +
           name(platform::primaryKeyConstraint(table)) + " PRIMARY KEY (" +
           columnList(index.Columns()) + ")";
  return std::string(index.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name(index.Name) +
         " ON " + target + " (" + columnList(index.Columns()) + ")" + filterClause(index);
}

std::string addKey(const std::string& target, const std::string& table, const Key& key,
                   const std::string& related) {
  // A primary key's name comes from primaryKeyConstraint(table), matching what createTable and
  // createIndex write; other keys keep their own Name.
  const std::string constraint =
      key.Type == platform::adKeyPrimary ? platform::primaryKeyConstraint(table) : key.Name;
  std::string sql = "ALTER TABLE " + target + " ADD CONSTRAINT " + name(constraint);
  switch (key.Type) {
    case platform::adKeyPrimary:
      return sql + " PRIMARY KEY (" + columnList(key.Columns()) + ")";
    case platform::adKeyUnique:
      return sql + " UNIQUE (" + columnList(key.Columns()) + ")";
    default:
      return sql + " FOREIGN KEY (" + columnList(key.Columns()) + ") REFERENCES " + related + " (" +
             columnList(key.Columns(), true) + ") ON DELETE " + rule(key.DeleteRule) +
             " ON UPDATE " + rule(key.UpdateRule);
  }
}

std::string dropConstraint(const std::string& target, const std::string& constraint) {
  return "ALTER TABLE " + target + " DROP CONSTRAINT " + name(constraint);
}

std::string addDefault(const std::string& target, const std::string& column,
                       const std::string& expression) {
  // No constraint name is given, so the server picks one; dropDefault finds such a constraint by
  // its column instead.
  return "ALTER TABLE " + target + " ADD DEFAULT " + expression + " FOR " + name(column);
}

std::string alterNullability(const std::string& target, const std::string& column,
                             const std::string& type, bool nullable) {
  return "ALTER TABLE " + target + " ALTER COLUMN " + name(column) + " " + type +
         (nullable ? " NULL" : " NOT NULL");
}

}  // namespace brenik::sqlserver::tsql
