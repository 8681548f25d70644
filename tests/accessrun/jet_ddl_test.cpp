// Statements of Jet's data-definition language (fields, new tables), parsed and run against a
// file, as the console and the repairs send them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/Connection.h"
#include "platform/access/file/Database.h"
#include "platform/access/session/JetDdl.h"
#include "platform/access/session/JetDml.h"
#include "platform/access/session/JetSession.h"
#include "util/Failure.h"

namespace brenik::access {
namespace {

using jet::ColumnType;
using Kind = FieldStatement::Kind;

// Runs statements through a connection to the Access file at `path`, as the console does.
void onConsole(const std::string& path, const std::function<void(platform::Connection&)>& run) {
  platform::Providers providers;
  registerJetProvider(providers);
  platform::Connection cn(providers);
  cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  run(cn);
  cn.Close();
}

// A statement the parser must refuse, and what its description says.
struct Bad {
  const char* sql;
  const char* says;
};
void expectEachRefused(const std::function<void(const std::string&)>& parse,
                       std::initializer_list<Bad> bad) {
  for (const Bad& b : bad) {
    try {
      parse(b.sql);
      ADD_FAILURE() << "aceptada: " << b.sql;
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(b.says), std::string::npos) << b.sql << ": " << f.description();
    }
  }
}

TEST(JetDdl, FieldStatementsAreReadWithTheirNamesWhole) {
  struct Case {
    const char* sql;
    Kind kind;
    const char* table;
    const char* column;
    ColumnType type;
    int size;
    bool notNull;
  } cases[] = {
      {"ALTER TABLE Clientes DROP COLUMN Viejo", Kind::DropColumn, "Clientes", "Viejo",
       ColumnType::Text, 0, false},
      {"alter table [Mis Clientes] drop [Campo]]X; DROP TABLE y]", Kind::DropColumn,
       "Mis Clientes", "Campo]X; DROP TABLE y", ColumnType::Text, 0, false},
      {"ALTER TABLE [Clientes] ALTER COLUMN [Nombre] text(40) NOT NULL", Kind::AlterColumn,
       "Clientes", "Nombre", ColumnType::Text, 40, true},
      {"ALTER TABLE t ALTER c DOUBLE;", Kind::AlterColumn, "t", "c", ColumnType::Double, 0, false},
      {"ALTER TABLE [Don't] ALTER COLUMN [a\"b] currency", Kind::AlterColumn, "Don't", "a\"b",
       ColumnType::Money, 0, false},
      {"ALTER TABLE t ADD COLUMN [Año] datetime NOT NULL", Kind::AddColumn, "t", "Año",
       ColumnType::DateTime, 0, true},
      {"ALTER TABLE t ADD n COUNTER", Kind::AddColumn, "t", "n", ColumnType::Long, 0, false},
      {"ALTER TABLE t ADD m memo", Kind::AddColumn, "t", "m", ColumnType::Memo, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    const auto s = parseFieldStatement(k.sql);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, k.kind);
    EXPECT_EQ(s->table, k.table);
    EXPECT_EQ(s->column, k.column);
    EXPECT_EQ(s->notNull, k.notNull);
    if (k.kind != Kind::DropColumn) {
      EXPECT_EQ(s->spec.type, k.type);
      if (k.size) {
        EXPECT_EQ(s->spec.size, k.size);
      }
    }
  }
  EXPECT_TRUE(parseFieldStatement("ALTER TABLE t ADD n COUNTER")->spec.autoNumber);
  // A decimal's precision and scale; Access's (18, 0) when not given.
  for (const auto& [sql, precision, scale] :
       {std::tuple{"ALTER TABLE t ALTER COLUMN c decimal(10,2)", 10, 2},
        std::tuple{"ALTER TABLE t ADD c NUMERIC (28)", 28, 0}, std::tuple{"ALTER TABLE t ADD c dec", 18, 0}}) {
    const auto s = parseFieldStatement(sql);
    ASSERT_TRUE(s) << sql;
    EXPECT_EQ(s->spec.type, ColumnType::Numeric) << sql;
    EXPECT_EQ(s->spec.precision, precision) << sql;
    EXPECT_EQ(s->spec.scale, scale) << sql;
  }
}

// The property forms a dry run writes, so that its script can be run as it is.
TEST(JetDdl, PropertyFormsOfADryRunsScript) {
  struct Case {
    const char* sql;
    const char* property;
    Value value;
  } cases[] = {
      {"ALTER TABLE [t] ALTER COLUMN [c] SET DEFAULT \"a; b\";", "DefaultValue",
       Value("\"a; b\"")},
      {"ALTER TABLE t ALTER c DROP DEFAULT", "DefaultValue", Value::null()},
      {"ALTER TABLE t ALTER COLUMN c SET ALLOW ZERO LENGTH", "AllowZeroLength", Value(true)},
      {"alter table t alter column c drop allow zero length", "AllowZeroLength", Value(false)},
      {"ALTER TABLE t ALTER COLUMN c SET NOT NULL", "Required", Value(true)},
      {"ALTER TABLE t ALTER COLUMN c DROP NOT NULL", "Required", Value(false)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    const auto s = parseFieldStatement(k.sql);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, Kind::SetProperty);
    EXPECT_EQ(s->column, "c");
    EXPECT_EQ(s->property, k.property);
    EXPECT_EQ(s->value.isNull(), k.value.isNull());
    if (!k.value.isNull()) {
      EXPECT_EQ(s->value.text(), k.value.text());
    }
  }
  for (const char* bad : {"ALTER TABLE t ALTER COLUMN c SET DEFAULT",
                          "ALTER TABLE t ALTER COLUMN c SET ALLOW ZERO",
                          "ALTER TABLE t ALTER COLUMN c DROP NOT NULL x",
                          "ALTER TABLE t ALTER COLUMN c SET NULL"})
    EXPECT_THROW(parseFieldStatement(bad), Failure) << bad;
}

TEST(JetDdl, NewTablesAreReadWithTheirFieldsAndKeys) {
  // As a dry run's script writes it: a default holding a comma, quotes and parentheses.
  auto s = parseCreateTable(
      "CREATE TABLE [Campañas; x] ([Id] counter NOT NULL, [Nombre] text(50) NOT NULL DEFAULT "
      "\"a, (b)\", [Sí] yesno DEFAULT =No, [Notas] memo);");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->table, "Campañas; x");
  ASSERT_EQ(s->columns.size(), 4u);
  EXPECT_TRUE(s->columns[0].spec.autoNumber);
  EXPECT_TRUE(s->columns[0].properties.required.value_or(false));
  EXPECT_EQ(s->columns[1].spec.size, 50);
  EXPECT_EQ(s->columns[1].properties.defaultValue.value_or(""), "\"a, (b)\"");
  EXPECT_EQ(s->columns[2].properties.defaultValue.value_or(""), "=No");
  EXPECT_EQ(s->columns[3].spec.type, ColumnType::Memo);
  EXPECT_TRUE(s->indexes.empty());

  // As users write it: keys on a field and on several.
  s = parseCreateTable(
      "create table t (a long constraint pk primary key, b text(10) unique, c double null default 0"
      ", constraint ab unique (a, [b]), primary key (c))");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->indexes.size(), 4u);
  EXPECT_EQ(s->indexes[0].name, "pk");
  EXPECT_TRUE(s->indexes[0].primaryKey);
  EXPECT_EQ(s->indexes[1].name, "b");
  EXPECT_TRUE(s->indexes[1].unique);
  EXPECT_EQ(s->indexes[2].name, "ab");
  ASSERT_EQ(s->indexes[2].columns.size(), 2u);
  EXPECT_EQ(s->indexes[2].columns[1].column, "b");
  EXPECT_EQ(s->indexes[3].name, "PrimaryKey");
  EXPECT_EQ(s->columns[2].properties.defaultValue.value_or(""), "0");

  s = parseCreateTable(
      "CREATE TABLE [Líneas] (Pedido LONG REFERENCES Pedidos ON DELETE CASCADE, Producto LONG, "
      "CONSTRAINT [De producto] FOREIGN KEY (Producto) REFERENCES Productos (Id) ON UPDATE "
      "CASCADE ON DELETE NO ACTION)");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->relations.size(), 2u);
  EXPECT_EQ(s->relations[0].name, "PedidosLíneas");
  EXPECT_EQ(s->relations[0].table, "Líneas");
  EXPECT_EQ(s->relations[0].columns[0].referencedColumn, "");  // the primary key's
  EXPECT_TRUE(s->relations[0].cascadeDeletes);
  EXPECT_FALSE(s->relations[0].cascadeUpdates);
  EXPECT_EQ(s->relations[1].name, "De producto");
  EXPECT_EQ(s->relations[1].columns[0].referencedColumn, "Id");
  EXPECT_TRUE(s->relations[1].cascadeUpdates);
  EXPECT_FALSE(s->relations[1].cascadeDeletes);

  // The constraint forms of ALTER TABLE, as a dry run's script writes them.
  auto k = parseConstraintStatement(
      "ALTER TABLE [Orders] ADD CONSTRAINT [Customers; Orders] FOREIGN KEY ([CustomerID]) "
      "REFERENCES [Customers] ([CustomerID]) ON UPDATE CASCADE;");
  ASSERT_TRUE(k);
  ASSERT_TRUE(k->constraint.relation);
  EXPECT_EQ(k->name, "Customers; Orders");
  EXPECT_TRUE(k->constraint.relation->cascadeUpdates);
  k = parseConstraintStatement("alter table t add constraint pk primary key (a, b)");
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->constraint.index.primaryKey);
  EXPECT_EQ(k->constraint.index.columns.size(), 2u);
  k = parseConstraintStatement("ALTER TABLE t DROP CONSTRAINT [x]");
  ASSERT_TRUE(k);
  EXPECT_FALSE(k->add);
  EXPECT_EQ(k->name, "x");
  EXPECT_FALSE(parseConstraintStatement("ALTER TABLE t ADD COLUMN a long"));
  EXPECT_FALSE(parseConstraintStatement("ALTER TABLE t DROP COLUMN a"));

  // INSERT with literal values.
  const auto insert = parseInsert("INSERT INTO [Mis datos] (a, [b c], d, e) VALUES (-5, 'it''s', NULL, True);");
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->table, "Mis datos");
  ASSERT_EQ(insert->values.size(), 4u);
  EXPECT_EQ(insert->columns[1], "b c");
  EXPECT_EQ(insert->values[0].number(), -5);
  EXPECT_EQ(insert->values[1].text(), "it's");
  EXPECT_TRUE(insert->values[2].isNull());
  EXPECT_TRUE(insert->values[3].boolean());
  EXPECT_TRUE(parseInsert("insert into t values (1, 2)")->columns.empty());
  EXPECT_FALSE(parseInsert("SELECT * FROM t"));
  expectEachRefused([](const std::string& sql) { parseInsert(sql); }, {
      {"INSERT INTO t (a, b) VALUES (1)", "no coinciden"},
      {"INSERT INTO t (a) VALUES (Date())", "no es un valor literal"},
      {"INSERT INTO t (a) VALUES (1", "Falta algo al final"},
      {"INSERT INTO t (a) SELECT a FROM u", "Cerca de 'SELECT'"},
  });

  EXPECT_FALSE(parseCreateTable("CREATE INDEX i ON t (a)"));
  EXPECT_FALSE(parseCreateTable("ALTER TABLE t ADD a long"));
  expectEachRefused([](const std::string& sql) { parseCreateTable(sql); }, {
      {"CREATE TABLE t (a long,)", "Cerca de ')', en el carácter 24."},
      {"CREATE TABLE t (a long", "Falta algo al final de la instrucción."},
      {"CREATE TABLE t (a long) x", "Cerca de 'x', en el carácter 25."},
      {"CREATE TABLE t (a text(x))", "Cerca de 'x'"},
      {"CREATE TABLE t (a long default)", "Cerca de ')'"},
      {"CREATE TABLE t (a entero)", "'entero' no es válido"},
      {"CREATE TABLE t (a long REFERENCES u (a) ON DELETE SET NULL)", "pongan a nulo"},
      {"CREATE TABLE t (a long, FOREIGN KEY (a) REFERENCES u (a, b))", "Cerca de ')'"},
      {"CREATE TABLE t (a long, FOREIGN KEY (a) REFERENCES u (a) ON INSERT CASCADE)", "Cerca de 'INSERT'"},
      {"CREATE TABLE t (a text(5) DEFAULT \"sin cerrar)", "sintaxis en la instrucción CREATE TABLE"},
  });
}

TEST(JetDdl, OtherStatementsAreNotFieldStatementsAndBadOnesFail) {
  for (const char* other :
       {"SELECT * FROM t", "CREATE TABLE t (a long)", "ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)",
        "ALTER TABLE t ADD PRIMARY KEY (a)", "ALTER TABLE t DROP CONSTRAINT pk",
        "ALTER TABLE t ADD UNIQUE (a)"})
    EXPECT_FALSE(parseFieldStatement(other)) << other;
  expectEachRefused([](const std::string& sql) { parseFieldStatement(sql); }, {
      {"ALTER TABLE", "sintaxis"},
      {"ALTER TABLE t DROP COLUMN c; DROP TABLE y", "sintaxis"},
      {"ALTER TABLE [t DROP COLUMN c", "sintaxis"},
      {"ALTER TABLE t ALTER COLUMN c text(4x)", "Cerca de '4x', en el carácter 35."},
      {"ALTER TABLE t ALTER COLUMN c text(40) NULL", "sintaxis"},
      {"ALTER TABLE t ALTER COLUMN c entero", "'entero' no es válido"},
      {"ALTER TABLE t ALTER COLUMN c decimal(10,x)", "Cerca de 'x'"},
  });
}

// Relations through the console: taken out and made again as ALTER TABLE constraints, made with a
// new table, and refused as a whole (the new table goes too) when one cannot be made.
TEST(JetDdl, TheConsoleMakesAndDropsRelationsOfAnAccessFile) {
  SKIP_WITHOUT_FIXTURES();
  jet::test::Copy c("northwind.mdb");
  onConsole(c.path, [](platform::Connection& cn) {
    cn.Execute("ALTER TABLE Orders DROP CONSTRAINT CustomersOrders");
    cn.Execute("ALTER TABLE [Orders] ADD CONSTRAINT [CustomersOrders] FOREIGN KEY ([CustomerID]) "
               "REFERENCES [Customers] ([CustomerID]) ON UPDATE CASCADE");
    cn.Execute("INSERT INTO [Shippers] (CompanyName, Phone) VALUES ('Envíos; \"Rápidos\"', NULL)");
    cn.Execute("CREATE TABLE Notas (Id COUNTER PRIMARY KEY, Cliente TEXT(5) REFERENCES Customers "
               "(CustomerID) ON DELETE CASCADE, Pedido LONG, CONSTRAINT PorPedido FOREIGN KEY "
               "(Pedido) REFERENCES Orders)");
    expectEachRefused([&cn](const std::string& sql) { cn.Execute(sql); }, {
        {"CREATE TABLE Malas (a LONG, b LONG REFERENCES Nada (x))", "No se encontró la tabla 'Nada'"},
        {"ALTER TABLE Orders ADD CONSTRAINT Mal FOREIGN KEY (EmployeeID) REFERENCES Shippers "
         "(ShipperID)", "tiene un registro con EmployeeID"},
    });
  });
  jet::Database db = jet::Database::open(c.path);
  std::set<std::string> relations;
  for (const jet::Relationship& r : db.relationships())
    relations.insert(r.name + (r.cascadeUpdates() ? " cu" : "") + (r.cascadeDeletes() ? " cd" : ""));
  for (const char* made : {"CustomersOrders cu", "CustomersNotas cd", "PorPedido"})
    EXPECT_EQ(relations.count(made), 1u) << made;
  EXPECT_EQ(relations.count("Mal"), 0u);
  EXPECT_EQ(db.rows(db.tableDef("Shippers")).size(), 4u);
  EXPECT_EQ(db.findObject("Malas"), nullptr);
  EXPECT_TRUE(jet::checkDatabase(db).findings.empty());
}

// The console's statements change the file; the rest fail, saying so, and change nothing.
TEST(JetDdl, TheConsoleChangesFieldsOfAnAccessFile) {
  SKIP_WITHOUT_FIXTURES();
  jet::test::Copy c("testV2000.mdb");
  onConsole(c.path, [](platform::Connection& cn) {
    cn.Execute("ALTER TABLE [Table1] ADD COLUMN [Nueva; x] TEXT(20)");
    cn.Execute("ALTER TABLE Table1 ALTER COLUMN D LONG");
    cn.Execute("ALTER TABLE Table1 DROP COLUMN E");
    cn.Execute("ALTER TABLE [Table1] ALTER COLUMN [Nueva; x] SET DEFAULT \"sí\"");
    cn.Execute("ALTER TABLE [Table1] ALTER COLUMN [Nueva; x] SET ALLOW ZERO LENGTH");
    cn.Execute("CREATE TABLE [Países] (Id COUNTER PRIMARY KEY, [Nombre; x] TEXT(50) NOT NULL "
               "DEFAULT \"sin, nombre\", CONSTRAINT PorNombre UNIQUE ([Nombre; x]))");
    expectEachRefused([&cn](const std::string& sql) { cn.Execute(sql); }, {
        {"update Table1 set A = 'x' where A like B", "Esta instrucción UPDATE todavía no se admite"},
        {"CREATE TABLE Otra (a LONG, CONSTRAINT [x.y] UNIQUE (a))", "'x.y' no es válido"},
        {"VACIAR Table1", "Instrucción SQL no válida"},
    });
  });
  jet::Database db = jet::Database::open(c.path);
  const jet::TableDef def = db.tableDef("Table1");
  EXPECT_GE(def.findColumn("Nueva; x"), 0);
  EXPECT_EQ(def.columns[static_cast<std::size_t>(def.findColumn("D"))].kind(), ColumnType::Long);
  EXPECT_LT(def.findColumn("E"), 0);
  const auto* table = db.findObject("Table1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->properties.value("Nueva; x", "DefaultValue").text(), "\"sí\"");
  EXPECT_TRUE(table->properties.value("Nueva; x", "AllowZeroLength").boolean());

  const auto* made = db.findObject("Países");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->properties.value("Nombre; x", "DefaultValue").text(), "\"sin, nombre\"");
  const jet::TableDef countries = db.tableDef(made->tablePage());
  ASSERT_EQ(countries.indexes.size(), 2u);
  EXPECT_EQ(countries.indexes[0].name, "PorNombre");
  EXPECT_TRUE(countries.indexes[1].primaryKey());
  // A statement whose index fails leaves no table behind.
  EXPECT_EQ(db.findObject("Otra"), nullptr);
  EXPECT_TRUE(jet::checkDatabase(db).findings.empty());
}

// The rows a query gives, each as its fields' texts joined by "|", one row a line.
std::string rowsOf(platform::Connection& cn, const std::string& sql) {
  platform::Recordset rs;
  rs.Open(sql, cn, 0, 1, -1);
  std::string out;
  for (; !rs.Eof(); rs.MoveNext()) {
    for (int i = 0; i < rs.FieldCount(); ++i) {
      const Value& v = rs.Fields(rs.FieldName(i));
      out += (i ? "|" : "") + (v.isNull() ? std::string("(nulo)") : v.text());
    }
    out += "\n";
  }
  rs.Close();
  return out;
}

TEST(JetDdl, ConditionsAreReadAsJetReadsThem) {
  const auto s = parseUpdate("UPDATE [Mis Notas] SET Hecho = True, [Texto] = 'a''b' "
                             "WHERE (a = 1 OR NOT b IS NULL) AND [Mis Notas].c<>#7/4/1996#");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->table, "Mis Notas");
  ASSERT_EQ(s->values.size(), 2u);
  EXPECT_EQ(s->values[1].second.text(), "a'b");
  ASSERT_TRUE(s->where);
  const Condition& w = *s->where;
  ASSERT_EQ(w.kind, Condition::Kind::And);
  ASSERT_EQ(w.parts.size(), 2u);
  EXPECT_EQ(w.parts[0].kind, Condition::Kind::Or);
  EXPECT_EQ(w.parts[0].parts[1].kind, Condition::Kind::Not);
  EXPECT_EQ(w.parts[1].op, "<>");
  EXPECT_EQ(w.parts[1].left.qualifier, "Mis Notas");
  EXPECT_EQ(w.parts[1].right.value.kind(), Value::Kind::Date);
  EXPECT_TRUE(parseDelete("DELETE * FROM t"));
  EXPECT_TRUE(parseDelete("delete t.* from t where x is not null"));
  EXPECT_EQ(parseSelect("SELECT a, [b c] FROM t WHERE a>=-2")->fields.size(), 2u);
  EXPECT_FALSE(parseSelect("INSERT INTO t VALUES (1)"));
  expectEachRefused([](const std::string& sql) { parseUpdate(sql); parseDelete(sql); parseSelect(sql); }, {
      {"DELETE FROM t WHERE", "Falta algo al final de la instrucción."},
      {"DELETE FROM t WHERE a = = 1", "Cerca de '=', en el carácter 25."},
      {"UPDATE t SET a = b + 1", "El valor b no es un valor literal"},
      {"DELETE FROM t WHERE a LIKE b", "Esta instrucción DELETE todavía no se admite"},
      {"DELETE FROM t WHERE a IN (SELECT b FROM u)", "Lo que no se admite empieza en 'SELECT'"},
      {"DELETE FROM t WHERE a BETWEEN 1", "Falta algo al final de la instrucción."},
      {"DELETE FROM t WHERE Len(a) = 1", "Lo que no se admite empieza en 'Len'"},
      {"SELECT a FROM t ORDER BY a", "Esta instrucción SELECT todavía no se admite"},
      {"SELECT DISTINCT a FROM t", "todavía no se admite"},
      {"SELECT a FROM t, u", "todavía no se admite"},
      {"SELECT a FROM t WHERE b = #31/31/2000#", "La fecha #31/31/2000# no es válida"},
  });
}

// UPDATE, DELETE and SELECT with WHERE on a real file, through the console's connection.
TEST(JetDdl, TheConsoleChangesAndReadsRowsOfAnAccessFile) {
  SKIP_WITHOUT_FIXTURES();
  jet::test::Copy c("northwind.mdb");
  onConsole(c.path, [](platform::Connection& cn) {
    cn.Execute("CREATE TABLE Notas (Id COUNTER PRIMARY KEY, Texto TEXT(50), Hecho YESNO, "
               "Cuando DATETIME, Cliente TEXT(5) REFERENCES Customers (CustomerID) ON DELETE CASCADE)");
    for (const char* values : {"'uno', False, #7/4/1996#, 'ALFKI'", "'dos', False, #1996-07-05#, 'PARIS'",
                               "'Tres', False, #7/6/1996 10:30#, 'FISSA'", "Null, False, #7/7/1996#, Null"})
      cn.Execute(std::string("INSERT INTO Notas (Texto, Hecho, Cuando, Cliente) VALUES (") + values + ")");
    cn.Execute("UPDATE Notas SET Hecho = True WHERE Cuando >= #7/5/1996# AND NOT (Texto = 'DOS' OR Texto IS NULL)");
    EXPECT_EQ(rowsOf(cn, "SELECT Texto, Cliente FROM Notas WHERE Hecho = True"), "Tres|FISSA\n");
    // Texts compare ignoring case; a comparison with a null is no match either way.
    EXPECT_EQ(rowsOf(cn, "SELECT Id FROM Notas WHERE Cliente = 'alfki' OR Cliente <> 'alfki'"), "1\n2\n3\n");
    EXPECT_EQ(rowsOf(cn, "select * from Notas where Id > 3"), "4|(nulo)|Falso|07/07/1996|(nulo)\n");
    cn.Execute("DELETE FROM Notas WHERE Cliente IS NULL");
    // The customer's notes go with it (ON DELETE CASCADE), found by the key of a row the
    // condition took by another field.
    cn.Execute("DELETE FROM Customers WHERE CompanyName = 'Paris spécialités'");
    EXPECT_EQ(rowsOf(cn, "SELECT Texto FROM Notas"), "uno\nTres\n");
    // LIKE as Jet reads it (letter case aside), BETWEEN and IN as the comparisons they stand for.
    EXPECT_EQ(rowsOf(cn, "SELECT Texto FROM Notas WHERE Texto LIKE 't*' OR Texto LIKE '?N[a-o]'"),
              "uno\nTres\n");
    EXPECT_EQ(rowsOf(cn, "SELECT Texto FROM Notas WHERE Texto NOT LIKE '*E*'"), "uno\n");
    EXPECT_EQ(rowsOf(cn, "SELECT Id FROM Notas WHERE Id BETWEEN 2 AND 3 OR Texto IN ('x', 'UNO')"),
              "1\n3\n");
    cn.Execute("SELECT Texto FROM Notas WHERE Id = 1");  // checked, its rows dropped
    expectEachRefused([&cn](const std::string& sql) { cn.Execute(sql); }, {
        {"UPDATE Notas SET Id = 5", "No se puede actualizar 'Id'; campo no actualizable."},
        {"DELETE FROM Customers WHERE CustomerID = 'ALFKI'", "la tabla 'Orders' incluye registros relacionados"},
        {"UPDATE Notas SET Cliente = 'NADIE'", "se necesita un registro relacionado en la tabla 'Customers'"},
        {"SELECT Nada FROM Notas", "No se encontró el campo 'Nada' en la tabla 'Notas'."},
        {"DELETE FROM Notas WHERE Nada = 1", "No se encontró el campo 'Nada' en la tabla 'Notas'."},
        {"DELETE FROM Notas WHERE Otra.Texto = 'uno'", "No se encontró el campo 'Otra.Texto'"},
        {"DELETE FROM Notas WHERE Texto = 5", "No coinciden los tipos de datos en la expresión de criterios."},
        {"DELETE FROM Notas WHERE Texto LIKE Cliente", "Esta instrucción DELETE todavía no se admite"},
        {"UPDATE Notas SET Texto = 'x' WHERE", "Error de sintaxis en la instrucción UPDATE. Falta algo al final"},
    });
  });
  jet::Database db = jet::Database::open(c.path);
  EXPECT_EQ(db.rows(db.tableDef("Notas")).size(), 2u);
  EXPECT_EQ(db.findObject("Customers") != nullptr, true);
  EXPECT_TRUE(jet::checkDatabase(db).findings.empty());
  jet::test::expectReadersAgree(c.path);
}

}  // namespace
}  // namespace brenik::access
