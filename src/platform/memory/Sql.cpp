// The statements the in-memory database understands: the schema changes the system sends,
// in their Jet and T-SQL forms, and simple selects.
#include <cctype>

#include "platform/Errors.h"
#include "platform/memory/Database.h"
#include "util/Text.h"

namespace brenik::memory {


namespace {

constexpr long kSyntax = err::kSyntax;

// One lexical piece of a statement; at and end are offsets into the statement text, which lets
// expression() cut out the original text of a span.
struct Token {
  enum Kind { Word, Name, String, Number, Param, Symbol, End } kind;
  std::string text;
  std::size_t at = 0, end = 0;  // where it stands in the statement
};

// Splits a statement into tokens, always closing with one End token at the statement's length so
// lookahead never runs off the vector; whitespace makes no token, and a character outside the
// listed classes throws a syntax Failure.
std::vector<Token> tokenize(const std::string& sql) {
  std::vector<Token> out;
  std::size_t i = 0;
  const auto bad = [&] { return Failure(kSyntax, "Error de sintaxis en la instrucción SQL."); };
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    const std::size_t at = i;
    const std::size_t before = out.size();
    if (std::isspace(c)) {
      ++i;
    } else if (c == '[') {
      // Bracketed name: "]]" stands for one "]".
      std::string name;
      ++i;
      for (;;) {
        // An unclosed bracket throws; "[a]]b]" yields the name "a]b".
        if (i >= sql.size()) throw bad();
        if (sql[i] == ']') {
          if (i + 1 < sql.size() && sql[i + 1] == ']') {
            name += ']';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        name += sql[i++];
      }
      out.push_back({Token::Name, name});
    } else if (c == '\'' || c == '"') {
      // Single and double quotes both make a String, a doubled quote standing for one: 'it''s'
      // yields it's; an unclosed quote throws.
      std::string text;
      ++i;
      for (;;) {
        if (i >= sql.size()) throw bad();
        if (sql[i] == static_cast<char>(c)) {
          if (i + 1 < sql.size() && sql[i + 1] == static_cast<char>(c)) {
            text += static_cast<char>(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      out.push_back({Token::String, text});
    } else if (std::isdigit(c)) {
      // A run of digits and dots is one Number with no check on the dots: "3.5" and "1.2.3" each
      // give one token.
      const std::size_t b = i;
      while (i < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[i])) || sql[i] == '.'))
        ++i;
      out.push_back({Token::Number, sql.substr(b, i - b)});
    } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
      // Bytes at or above 0x80 count as word characters, so a name in a multi-byte encoding stays
      // one Word.
      const std::size_t b = i;
      while (i < sql.size()) {
        const auto d = static_cast<unsigned char>(sql[i]);
        if (!(std::isalnum(d) || d == '_' || d >= 0x80)) break;
        ++i;
      }
      out.push_back({Token::Word, sql.substr(b, i - b)});
    } else if (c == '?') {
      out.push_back({Token::Param, "?"});
      ++i;
    } else if (std::string_view("(),.;=*+-/<>&#").find(static_cast<char>(c)) !=
               std::string_view::npos) {
      // Operators only appear inside a default's expression, which is kept as text.
      out.push_back({Token::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    } else {
      throw bad();
    }
    // Only when this pass pushed a token; whitespace leaves the offsets alone.
    if (out.size() > before) {
      out.back().at = at;
      out.back().end = i;
    }
  }
  out.push_back({Token::End, "", sql.size(), sql.size()});
  return out;
}

class Parser {
 public:
  // The whole statement is tokenized up front, so a lexical error throws from the constructor.
  explicit Parser(const std::string& sql) : sql_(sql), tokens_(tokenize(sql)) {}

  // An expression as written: up to a "," or ")" outside parentheses, or the end.
  std::string expression() {
    // Stops at a "," or ")" outside parentheses, or at ";" at any depth; the span is cut from the
    // original text, so spacing and quotes survive: "DEFAULT (1 + 2), b" returns "(1 + 2)" with
    // pos_ left on the ",". An empty span throws.
    const std::size_t from = pos_;
    int depth = 0;
    for (;; ++pos_) {
      const Token& t = tokens_[pos_];
      if (t.kind == Token::End) break;
      if (t.kind == Token::Symbol) {
        if (t.text == "(") ++depth;
        if ((t.text == ")" && depth == 0) || (t.text == "," && depth == 0) || t.text == ";") break;
        if (t.text == ")") --depth;
      }
    }
    if (pos_ == from) throw syntax();
    return sql_.substr(tokens_[from].at, tokens_[pos_ - 1].end - tokens_[from].at);
  }

  // Matches a Word or Symbol ignoring case and consumes it; a bracketed Name or a String never
  // matches, so [DROP] can still be read as a name.
  bool accept(const char* word) {
    const Token& t = tokens_[pos_];
    if ((t.kind == Token::Word || t.kind == Token::Symbol) && equalsIgnoreCase(t.text, word)) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(const char* word) {
    if (!accept(word)) throw syntax();
  }
  // An identifier: a plain word or a bracketed name.
  std::string name() {
    const Token& t = tokens_[pos_];
    // A bare word is taken as a name even when it is a keyword.
    if (t.kind != Token::Word && t.kind != Token::Name) throw syntax();
    ++pos_;
    return t.text;
  }
  const Token& peek(std::size_t ahead = 0) const {
    // Clamped to the last token, which is End.
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  // Never moves past End: at the end it keeps returning End.
  Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  std::vector<std::string> nameList() {
    expect("(");
    // At least one name is required: "()" throws.
    std::vector<std::string> names{name()};
    while (accept(",")) names.push_back(name());
    expect(")");
    return names;
  }
  void end() {
    // One trailing ";" is allowed, then nothing else may follow.
    accept(";");
    if (peek().kind != Token::End) throw syntax();
  }
  static Failure syntax() { return Failure(kSyntax, "Error de sintaxis en la instrucción SQL."); }

 private:
  std::string sql_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

// One accepted type word: the type code stored on the column, and the size used when no "(n)"
// follows.
struct TypeName {
  const char* name;
  int type;
  long size;  // size when the statement gives none
};

// Type names each dialect accepts in ALTER COLUMN.
const TypeName kAccessTypes[] = {
    {"smallint", 2, 2},   {"short", 2, 2},    {"long", 3, 4},      {"integer", 3, 4},
    {"int", 3, 4},        {"single", 4, 4},   {"real", 4, 4},      {"double", 5, 8},
    {"float", 5, 8},      {"currency", 6, 8}, {"money", 6, 8},     {"date", 7, 8},
    {"datetime", 7, 8},   {"yesno", 11, 1},   {"bit", 11, 1},      {"logical", 11, 1},
    {"byte", 17, 1},      {"text", 202, 255}, {"varchar", 202, 255}, {"char", 130, 255},
    {"binary", 128, 255}, {"varbinary", 204, 255},
    {"memo", 203, 0},     {"longtext", 203, 0}, {"longbinary", 205, 0}, {"oleobject", 205, 0},
    {"guid", 72, 16},
};
// Entries with size 1 take their real length from "(n)"; without it the column gets size 1.
const TypeName kSqlServerTypes[] = {
    {"smallint", 2, 2},  {"int", 3, 4},        {"real", 4, 4},        {"float", 5, 8},
    {"money", 6, 8},     {"datetime", 135, 8}, {"bit", 11, 1},        {"tinyint", 17, 1},
    {"nvarchar", 202, 1}, {"varchar", 200, 1}, {"text", 201, 0},      {"ntext", 203, 0},
    {"image", 205, 0},   {"uniqueidentifier", 72, 16}, {"nchar", 130, 1},
    {"binary", 128, 1},  {"varbinary", 204, 1},
};

// Linear, case-insensitive search of the dialect's table; an unknown word gives nullptr.
const TypeName* findType(Dialect dialect, const std::string& word) {
  if (dialect == Dialect::Access) {
    for (const auto& t : kAccessTypes)
      if (equalsIgnoreCase(t.name, word)) return &t;
  } else {
    for (const auto& t : kSqlServerTypes)
      if (equalsIgnoreCase(t.name, word)) return &t;
  }
  return nullptr;
}


struct ColumnType {
  int type;
  long size;
  bool autoIncrement;
};

// A type name with its size in parentheses when given; Jet's "counter" is a numbered long.
// An optional "NOT NULL" or "NULL" after a column's type: whether it said NOT NULL.
bool nullability(Parser& p) {
  // NOT must be followed by NULL; a plain NULL or nothing at all reads as false.
  if (!p.accept("NOT")) {
    p.accept("NULL");
    return false;
  }
  p.expect("NULL");
  return true;
}

ColumnType columnType(Parser& p, Dialect dialect) {
  // The type must be a bare word; a bracketed or quoted type throws.
  const Token word = p.next();
  if (word.kind != Token::Word) throw Parser::syntax();
  // counter is checked before the lookup, since kAccessTypes does not hold it.
  if (dialect == Dialect::Access && equalsIgnoreCase(word.text, "counter"))
    return {platform::adType::Integer, 4, true};
  const TypeName* type = findType(dialect, word.text);
  if (!type) throw Parser::syntax();
  ColumnType out{type->type, type->size, false};
  // Only one number may stand in the parentheses: in the Access dialect "varchar(50)" gives the
  // varchar entry's code with size 50 in place of 255, while "text(10,2)" throws at the ",".
  if (p.accept("(")) {
    const Token n = p.next();
    if (n.kind != Token::Number) throw Parser::syntax();
    // std::stol reads the leading digits, so "3.5" gives 3.
    out.size = std::stol(n.text);
    p.expect(")");
  }
  return out;
}

// "name type [NOT NULL] [DEFAULT expression]", as a column to add.
platform::Column columnDefinition(Parser& p, Dialect dialect) {
  platform::Column c;
  // The parts must come in this order: name, type, NOT NULL, then DEFAULT.
  c.Name = p.name();
  const ColumnType t = columnType(p, dialect);
  c.Type = t.type;
  c.DefinedSize = t.size;
  // Nullable is stored as the negation: no NOT NULL means Nullable true.
  c.storeProperty(platform::prop::Nullable, Value(!nullability(p)));
  c.storeProperty(platform::prop::AutoIncrement, Value(t.autoIncrement));
  // Without DEFAULT the property holds an empty Value, not a text.
  c.storeProperty(platform::prop::Default, p.accept("DEFAULT") ? Value(p.expression()) : Value());
  return c;
}

// "SET DEFAULT expression", "DROP DEFAULT", "SET|DROP ALLOW ZERO LENGTH", "SET|DROP NOT NULL":
// the column properties a script changes.
void alterProperty(Database& db, Parser& p, const std::string& table, const std::string& column) {
  // DROP DEFAULT leaves value empty; the other forms store a boolean, so "SET NOT NULL" stores
  // Nullable false and "DROP NOT NULL" stores true.
  const bool set = p.accept("SET");
  if (!set) p.expect("DROP");
  std::string name;
  Value value;
  if (p.accept("DEFAULT")) {
    name = platform::prop::Default;
    if (set) value = Value(p.expression());
  } else if (p.accept("ALLOW")) {
    p.expect("ZERO");
    p.expect("LENGTH");
    name = platform::prop::AllowZeroLength;
    value = Value(set);
  } else {
    p.expect("NOT");
    p.expect("NULL");
    name = platform::prop::Nullable;
    value = Value(!set);
  }
  // The whole statement is read before the column changes, so a trailing token leaves it as it
  // was.
  p.end();
  db.setColumnProperty(table, column, name, value);
}

// Anything other than CASCADE, NO ACTION, SET DEFAULT or SET NULL throws at expect.
int ruleOf(Parser& p) {
  if (p.accept("CASCADE")) return platform::adRICascade;
  if (p.accept("NO")) {
    p.expect("ACTION");
    return platform::adRINone;
  }
  p.expect("SET");
  if (p.accept("DEFAULT")) return platform::adRISetDefault;
  p.expect("NULL");
  return platform::adRISetNull;
}

// "PRIMARY KEY (...)", "UNIQUE (...)" or "FOREIGN KEY (...) REFERENCES t (...) [ON UPDATE r]
// [ON DELETE r]" after ADD CONSTRAINT name.
void addConstraint(Database& db, Parser& p, const std::string& table, const std::string& name) {
  // A primary key becomes an index marked primary and unique, not a Key.
  if (p.accept("PRIMARY")) {
    p.expect("KEY");
    platform::Index index;
    index.Name = name;
    for (const auto& c : p.nameList()) index.AppendColumn(c);
    p.end();
    index.PrimaryKey = index.Unique = true;
    db.createIndex(table, index);
    return;
  }
  platform::Key key;
  key.Name = name;
  // UNIQUE becomes a Key of unique type, with no index made here.
  if (p.accept("UNIQUE")) {
    key.Type = platform::adKeyUnique;
    for (const auto& c : p.nameList()) key.AppendColumn(c);
    p.end();
    db.createKey(table, key);
    return;
  }
  p.expect("FOREIGN");
  p.expect("KEY");
  key.Type = platform::adKeyForeign;
  const auto columns = p.nameList();
  p.expect("REFERENCES");
  key.RelatedTable = p.name();
  const auto related = p.nameList();
  // Each local column pairs with the referenced column at the same position; unequal counts throw.
  if (related.size() != columns.size()) throw Parser::syntax();
  for (std::size_t i = 0; i < columns.size(); ++i)
    key.AppendColumn(columns[i]).SetRelatedColumn(related[i]);
  // ON UPDATE and ON DELETE may come in either order and may repeat; the last one read wins.
  while (p.accept("ON")) {
    if (p.accept("UPDATE")) {
      key.UpdateRule = ruleOf(p);
    } else {
      p.expect("DELETE");
      key.DeleteRule = ruleOf(p);
    }
  }
  p.end();
  db.createKey(table, key);
}

// The first entry with that code wins; a code the table lacks reads as sql_variant.
std::string sqlServerTypeName(int type) {
  for (const auto& t : kSqlServerTypes)
    if (t.type == type) return t.name;
  return "sql_variant";
}

}  // namespace

// Logs the statement before parsing, so one that fails still appears in statements_; the returned
// change lists the tables touched and may be empty.
platform::SchemaChange Database::execute(const std::string& sql) {
  statements_.push_back(sql);
  Parser p(sql);
  platform::SchemaChange change;
  if (p.accept("DROP")) {
    if (p.accept("TABLE")) {
      const std::string table = p.name();
      p.end();
      dropTable(table);
      change.tables.push_back(table);
    } else if (p.accept("INDEX")) {
      std::string first = p.name();
      // A "." after the first name selects the table.index form; otherwise the form is DROP INDEX
      // index ON table.
      if (p.accept(".")) {
        // T-SQL's older form: DROP INDEX table.index
        if (dialect_ == Dialect::Access) throw Parser::syntax();
        const std::string index = p.name();
        p.end();
        dropIndex(first, index);
        change.tables.push_back(first);
      } else {
        p.expect("ON");
        const std::string table = p.name();
        p.end();
        dropIndex(table, first);
        change.tables.push_back(table);
      }
    } else {
      throw Parser::syntax();
    }
  } else if (p.accept("ALTER")) {
    p.expect("TABLE");
    const std::string table = p.name();
    // Recorded before the subcommand is parsed, so every return below reports the table.
    change.tables.push_back(table);
    if (p.accept("DROP")) {
      if (p.accept("CONSTRAINT")) {
        const std::string constraint = p.name();
        p.end();
        // A relation or unique key by its name; else the primary key's index.
        const StoredTable& t = require(table);
        // Only a name that is a Key and not also an Index goes to dropKey; any other name,
        // including one that is both, goes to dropPrimaryKey.
        if (t.def->Keys().Find(constraint) && !t.def->Indexes().Find(constraint))
          dropKey(table, constraint);
        else
          dropPrimaryKey(table, constraint);
        return change;
      }
      p.expect("COLUMN");
      const std::string column = p.name();
      p.end();
      dropColumn(table, column);
    } else if (p.accept("ALTER")) {
      p.expect("COLUMN");
      const std::string column = p.name();
      // SET or DROP is only peeked, not consumed, so alterProperty can read it; any other word is
      // taken as the new type.
      if (p.peek().kind == Token::Word &&
          (equalsIgnoreCase(p.peek().text, "SET") || equalsIgnoreCase(p.peek().text, "DROP"))) {
        alterProperty(*this, p, table, column);
        return change;
      }
      const ColumnType type = columnType(p, dialect_);
      const bool notNull = nullability(p);
      p.end();
      // notNull is false unless the statement itself says NOT NULL.
      alterColumn(table, column, type.type, type.size, notNull);
    } else if (p.accept("ADD")) {
      // ADD needs an explicit COLUMN or CONSTRAINT keyword; "ADD b int" throws.
      if (p.accept("COLUMN")) {
        const platform::Column column = columnDefinition(p, dialect_);
        p.end();
        addColumn(table, column);
        return change;
      }
      p.expect("CONSTRAINT");
      const std::string name = p.name();
      addConstraint(*this, p, table, name);
    } else {
      throw Parser::syntax();
    }
  } else if (p.accept("CREATE")) {
    if (p.accept("TABLE")) {
      platform::Table table;
      table.Name = p.name();
      p.expect("(");
      // At least one column definition is required, each separated by ",".
      do {
        table.columns().add(std::make_shared<platform::Column>(columnDefinition(p, dialect_)));
      } while (p.accept(","));
      p.expect(")");
      p.end();
      createTable(table);
      change.tables.push_back(table.Name);
      return change;
    }
    platform::Index index;
    // UNIQUE is optional and must come before INDEX.
    index.Unique = p.accept("UNIQUE");
    p.expect("INDEX");
    index.Name = p.name();
    p.expect("ON");
    const std::string table = p.name();
    for (const auto& c : p.nameList()) index.AppendColumn(c);
    // Only one WITH option is read; a second makes end() throw.
    if (p.accept("WITH")) {
      if (p.accept("PRIMARY")) {
        index.PrimaryKey = index.Unique = true;
      } else if (p.accept("DISALLOW")) {
        p.expect("NULL");
        index.IndexNulls = platform::adIndexNullsDisallow;
      } else {
        p.expect("IGNORE");
        p.expect("NULL");
        index.IndexNulls = platform::adIndexNullsIgnore;
      }
    }
    p.end();
    createIndex(table, index);
    change.tables.push_back(table);
  } else if (p.peek().kind == Token::Word && equalsIgnoreCase(p.peek().text, "SELECT")) {
    statements_.pop_back();  // query() logs it
    // The cursor is discarded: through execute a SELECT is only checked and logged, and the change
    // stays empty.
    query(sql, {});
  } else {
    throw Parser::syntax();
  }
  return change;
}

std::unique_ptr<platform::Cursor> Database::query(const std::string& sql,
                                                  const std::vector<Value>& params) {
  statements_.push_back(sql);
  Parser p(sql);
  p.expect("SELECT");
  std::vector<std::string> wanted;
  // Either "*" or a list of names; the names are checked against the source only after WHERE is
  // read.
  if (!p.accept("*")) {
    wanted.push_back(p.name());
    while (p.accept(",")) wanted.push_back(p.name());
  }
  p.expect("FROM");
  std::string source = p.name();
  // A two-part name such as INFORMATION_SCHEMA.Columns is joined with a ".".
  if (p.accept(".")) source += "." + p.name();

  // The relation read: a table's rows, or the column view of INFORMATION_SCHEMA.
  std::vector<std::string> names;
  std::vector<std::vector<Value>> rows;
  // In the Access dialect the same name is looked up as a table, and require() decides.
  if (equalsIgnoreCase(source, "INFORMATION_SCHEMA.Columns") && dialect_ == Dialect::SqlServer) {
    names = {"TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT",
             "IS_NULLABLE"};
    for (const auto& t : tables_) {
      for (const auto& c : t.def->Columns()) {
        const Value& def = c->Property(platform::prop::Default);
        const bool isNullable = c->Property(platform::prop::Nullable).boolean();
        // Every table is reported under schema "dbo"; a default text "0" shows as "(0)", and an
        // empty or null default as null.
        rows.push_back({Value("dbo"), t.def->Name, c->Name, sqlServerTypeName(c->Type),
                        def.isEmpty() || def.isNull() ? Value::null() : Value("(" + def.text() + ")"),
                        isNullable ? "YES" : "NO"});
      }
    }
  } else {
    const StoredTable& t = require(source);
    for (const auto& c : t.def->Columns()) names.push_back(c->Name);
    // The filter and projection below work on this local copy of the stored rows.
    rows = t.rows;
  }
  // Case-insensitive position of a name among the source's columns; an unknown name throws with
  // kSyntax.
  const auto column = [&](const std::string& n) -> std::size_t {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (equalsIgnoreCase(names[i], n)) return i;
    throw Failure(kSyntax, "El nombre de columna '" + n + "' no es válido.");
  };

  // WHERE a = v AND b = v ... ; text compares ignoring case, as both databases do by default.
  std::vector<std::pair<std::size_t, Value>> filters;
  std::size_t param = 0;
  // Only "column = value" terms joined by AND; each "?" takes the next parameter, so "a = ? AND b
  // = ?" uses params[0] then params[1], and extra parameters are ignored.
  if (p.accept("WHERE")) {
    do {
      const std::size_t c = column(p.name());
      p.expect("=");
      const Token v = p.next();
      if (v.kind == Token::Param) {
        if (param >= params.size())
          throw Failure(kSyntax, "No se han especificado valores para algunos de los parámetros.");
        filters.emplace_back(c, params[param++]);
      } else if (v.kind == Token::String) {
        filters.emplace_back(c, Value(v.text));
      } else if (v.kind == Token::Number) {
        // Numbers are kept as doubles.
        filters.emplace_back(c, Value(std::stod(v.text)));
      } else if (v.kind == Token::Word && equalsIgnoreCase(v.text, "SCHEMA_NAME")) {
        // Every table here is in the one schema.
        p.expect("(");
        p.expect(")");
        filters.emplace_back(c, Value("dbo"));
      } else {
        throw Parser::syntax();
      }
    } while (p.accept("AND"));
  }
  p.end();

  std::vector<std::size_t> picked;
  // With "*" every column in source order; otherwise the listed order, repeats included.
  if (wanted.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) picked.push_back(i);
  } else {
    for (const auto& w : wanted) picked.push_back(column(w));
  }
  std::vector<std::string> outNames;
  for (auto i : picked) outNames.push_back(names[i]);
  std::vector<std::vector<Value>> out;
  for (const auto& row : rows) {
    bool keep = true;
    for (const auto& [c, v] : filters) {
      const Value& have = row[c];
      // A null on either side never matches, so "a = ?" with a null parameter returns no rows.
      if (have.isNull() || v.isNull()) {
        keep = false;
      } else if (have.kind() == Value::Kind::Text || v.kind() == Value::Kind::Text) {
        keep = keep && equalsIgnoreCase(have.text(), v.text());
      } else {
        keep = keep && have == v;
      }
    }
    if (!keep) continue;
    std::vector<Value> r;
    for (auto i : picked) r.push_back(row[i]);
    out.push_back(std::move(r));
  }
  return std::make_unique<RowsCursor>(std::move(outNames), std::move(out));
}

}  // namespace brenik::memory
