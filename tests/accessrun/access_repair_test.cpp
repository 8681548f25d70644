// Field repairs on an Access target, made in the file, and a second run that finds them made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "AccessRunFixture.h"
#include "FileCopy.h"
#include "RandomChanges.h"
#include "ReadersAgree.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"
#include "support/ReportItems.h"
#include "ui/TempDir.h"
#include "util/Failure.h"

namespace brenik::test {
namespace {

namespace fs = std::filesystem;
using jet::ColumnSpec;
using jet::ColumnType;

// Access runs whose target is a copy of a fixture, with what the target's connection says.
class AccessRepair : public AccessRun {
 protected:
  AccessRepair() {
    db.cnAct.Notice = [this](const Notice& n) { notices.push_back(n.text); };
  }
  // A fixture of the Access folder, or of the .accdb one by its extension.
  static fs::path fixturePath(const std::string& name) {
    return (fs::path(name).extension() == ".accdb" ? kAccdbFolder : kFolder) / name;
  }
  // A copy of a fixture in a folder of the test's own.
  std::string copy(const std::string& name, const std::string& as = "") {
    const std::string path = (dir.path() / (as.empty() ? name : as)).string();
    fs::copy_file(fixturePath(name), path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    return path;
  }

  // One run reports `first`; the next finds nothing left to repair.
  void expectRepairedOnce(const std::string& model, const std::string& target,
                          const std::string& first) {
    EXPECT_EQ(run(model, target), first) << frm.txtErr.Text;
    EXPECT_EQ(run(model, target), "Las bases de datos son idénticas.") << frm.txtErr.Text;
  }

  TempDir dir;
  std::vector<std::string> notices;
};

// The walk-through of the product's description, on files Access made: both have Clientes, the
// model's with an Email of 50 characters the target's lacks, and "Crear Campos Nuevos" ticked.
TEST_F(AccessRepair, TheClientesEmailTraceOnAnAccessFile) {
  const std::string model = copy("northwind.mdb", "modelo.mdb");
  const std::string target = copy("northwind.mdb", "destino.mdb");
  for (const std::string& path : {model, target}) {
    jet::Database d = jet::Database::open(path);
    jet::createTable(d, "Clientes", {{"Id", {ColumnType::Long, 0, false, true}, {}},
                                     {"Nombre", {ColumnType::Text, 40}, {}}});
  }
  {
    jet::Database m = jet::Database::open(model);
    jet::addColumn(m, "Clientes", "Email", {ColumnType::Text, 50}, {});
  }
  frm.chkRepFldNew.Value = 1;
  expectRepairedOnce(model, target,
                     "Tabla: Clientes\r\n"
                     "   Campo Nuevo: 'Email' Texto(50)  0   Crear: Ok.\r\n"
                     "\r\n");
}

// The target differs from the model in every way the five field repairs mend: a field the
// model has not, a field it lacks, a field of another size and one of another type, another
// default and another zero-length rule. One run repairs them all in the file; the next one
// finds the two databases identical.
TEST_F(AccessRepair, FieldRepairsConvergeOnAnAccessFile) {
  const std::string model = (kFolder / "testV2000.mdb").string();
  const std::string target = copy("testV2000.mdb");
  {
    jet::Database t = jet::Database::open(target);
    jet::addColumn(t, "Table1", "Sobra", ColumnSpec{ColumnType::Long}, {});
    jet::dropColumn(t, "Table1", "E");
    jet::alterColumn(t, "Table1", "A", ColumnSpec{ColumnType::Text, 20}, false);
    jet::alterColumn(t, "Table1", "D", ColumnSpec{ColumnType::Text, 10}, false);
    jet::setColumnProperty(t, "Table1", "C", "DefaultValue", Value("5"));
    jet::setColumnProperty(t, "Table1", "B", "AllowZeroLength", Value(true));
  }
  frm.chkDef.Value = 1;
  frm.chkMCeroSN.Value = 0;
  for (const char* name :
       {"chkRepFldNew", "chkRepFldElim", "chkRepFldModif", "chkRepDef", "chkRepCeroSN"})
    frm.checkBox(name)->Value = 1;

  const std::string first = run(model, target);
  EXPECT_EQ(first,
            "Tabla: Table1\r\n"
            "   Campo Modif: 'A' Texto(50)  0   Modificar: Ok.\r\n"
            "   Campo Modif: 'B' Texto(100)  0   Modificar: Ok.\r\n"
            "'C'      Defaul: 0\r\n"
            "   Campo Modif: 'D' Int   Modificar: Ok.\r\n"
            "   Campo Nuevo: 'E' Long   Crear: Ok.\r\n"
            "   Campo Elim: 'Sobra'   Eliminar: Ok.\r\n"
            "\r\n");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(".bak.mdb"), std::string::npos) << notices[0];
  EXPECT_EQ(frm.txtErr.Text.find("Error"), std::string::npos) << frm.txtErr.Text;
  jet::test::expectReadersAgree(target);

  EXPECT_EQ(run(model, target), "Las bases de datos son idénticas.") << frm.txtErr.Text;
  // The values came back with their fields' types.
  jet::Database check = jet::Database::open(target);
  const jet::TableDef def = check.tableDef("Table1");
  const auto rows = check.rows(def);
  const int d = def.findColumn("D");
  ASSERT_GE(d, 0);
  EXPECT_EQ(rows[0][static_cast<std::size_t>(d)], Value(222));
  EXPECT_EQ(def.columns[static_cast<std::size_t>(d)].kind(), jet::ColumnType::Integer);
}

// Fields of type Byte, Double, Date/Time and Currency have names in the alter statement, so
// their repair is made, and made once.
TEST_F(AccessRepair, ModifiedFieldsOfEveryNumericTypeAreRepaired) {
  const std::string model = (kFolder / "testV2000.mdb").string();
  const std::string target = copy("testV2000.mdb");
  {
    jet::Database t = jet::Database::open(target);
    jet::alterColumn(t, "Table1", "C", ColumnSpec{ColumnType::Integer}, false);
    jet::alterColumn(t, "Table1", "F", ColumnSpec{ColumnType::Money}, false);
    jet::alterColumn(t, "Table1", "G", ColumnSpec{ColumnType::Double}, false);
    jet::alterColumn(t, "Table1", "H", ColumnSpec{ColumnType::Double}, false);
  }
  frm.chkRepFldModif.Value = 1;
  expectRepairedOnce(model, target,
                     "Tabla: Table1\r\n"
                     "   Campo Modif: 'C'    Modificar: Ok.\r\n"
                     "   Campo Modif: 'F' Doub   Modificar: Ok.\r\n"
                     "   Campo Modif: 'G' Fecha   Modificar: Ok.\r\n"
                     "   Campo Modif: 'H'    Modificar: Ok.\r\n"
                     "\r\n");
}

// A field made by the repair allows zero-length texts where the model's does, so a run that
// compares that attribute finds nothing left.
TEST_F(AccessRepair, AFieldMadeByARepairAllowsZeroLengthTextsAsTheModelsDoes) {
  const std::string model = copy("testV2000.mdb", "modelo.mdb");
  const std::string target = copy("testV2000.mdb");
  {
    jet::Database m = jet::Database::open(model);
    jet::addColumn(m, "Table1", "Correo", ColumnSpec{ColumnType::Text, 60},
                   jet::ColumnProperties{std::nullopt, std::nullopt, true});
  }
  frm.chkMCeroSN.Value = 0;
  frm.chkRepFldNew.Value = 1;
  expectRepairedOnce(model, target,
                     "Tabla: Table1\r\n"
                     "   Campo Nuevo: 'Correo' Texto(60)  0   Crear: Ok.\r\n"
                     "\r\n");
}

// Damage in a table the repairs do not touch lets them be made; the error log says once where
// it lies.
TEST_F(AccessRepair, DamageElsewhereIsSaidOnceAndTheRepairsAreMade) {
  const std::string model = copy("testV2000.mdb", "modelo.mdb");
  const std::string target = copy("testV2000.mdb");
  {
    jet::Database m = jet::Database::open(model);
    jet::addColumn(m, "Table1", "Uno", ColumnSpec{ColumnType::Long}, {});
    jet::addColumn(m, "Table1", "Dos", ColumnSpec{ColumnType::Long}, {});
  }
  std::size_t countAt = 0;  // Table2's row count in its definition, made one too many
  {
    jet::Database t = jet::Database::open(target);
    countAt = std::size_t{t.tableDef("Table2").page} * t.format().pageSize + 16;
  }
  {
    std::fstream f(target, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(static_cast<std::streamoff>(countAt));
    const char count = static_cast<char>(f.get() + 1);
    f.seekp(static_cast<std::streamoff>(countAt));
    f.put(count);
  }
  frm.chkRepFldNew.Value = 1;
  EXPECT_EQ(run(model, target),
            "Tabla: Table1\r\n"
            "   Campo Nuevo: 'Uno' Long   Crear: Ok.\r\n"
            "   Campo Nuevo: 'Dos' Long   Crear: Ok.\r\n"
            "\r\n")
      << frm.txtErr.Text;
  const auto said = std::count_if(notices.begin(), notices.end(), [](const std::string& n) {
    return n.find("tiene la estructura dañada en la tabla 'Table2'") != std::string::npos;
  });
  EXPECT_EQ(said, 1);
}

// Table1 of the two files differs in its indexes: one is new, one changed, one only the target
// has. An index repair the file refuses writes its outcome, and the rest of the report is the
// one the box clear gives: the refusal hides no index of the target.
TEST_F(AccessRepair, AnIndexRepairChangesTheReportOnlyByItsOutcome) {
  const std::string model = (kFolder / "indexTestV2000.mdb").string();
  const std::string target = copy("testV2000.mdb");
  const std::string clear = run(model, target);
  ASSERT_NE(clear.find("   Idx. Elim: 'B'.   \r\n"), std::string::npos) << clear;
  for (const char* box : {"chkRepIdxNuevos", "chkRepIdxModif", "chkRepIdxElim"}) {
    SCOPED_TRACE(box);
    frm.checkBox(box)->Value = 1;
    const std::string ticked = run(model, target);
    EXPECT_NE(ticked, clear);
    EXPECT_EQ(withoutOutcomes(ticked), clear);
    frm.checkBox(box)->Value = 0;
  }
}

// A relation's index in the target reads unique as the model's does, whatever order the model
// made the relation and a unique index on the same field in. Made otherwise, the relation would
// share the target's unique index (or not) and a second run would report it and could not repair
// it: a unique index made descending in the model must be made descending; one made after the
// relation must not be shared by it; one made before must.
TEST_F(AccessRepair, ARelationsIndexBesideAUniqueIndexConverges) {
  for (const char* name : {"chkRepTableNew", "chkRepIdxNuevos", "chkRepIdxModif", "chkRepRelNuevas"})
    frm.checkBox(name)->Value = 1;
  const jet::RelationSpec relation{"Rel", "Docs", "Clientes", {{"Cliente", "Id"}}, false, true};
  const struct {
    const char* what;
    bool descending, relationFirst;
  } cases[] = {{"índice descendente, luego la relación", true, false},
               {"la relación, luego el índice", false, true},
               {"índice ascendente, luego la relación", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const jet::test::Copy model("emptyV2000.mdb"), target("emptyV2000.mdb");
    {
      jet::Database db = jet::Database::open(model.path);
      jet::createTable(db, "Clientes", {{"Id", {jet::ColumnType::Long}, {}}});
      jet::createIndex(db, "Clientes", {"PrimaryKey", {{"Id", false}}, true, true});
      jet::createTable(db, "Docs", {{"Id", {jet::ColumnType::Long}, {}}, {"Cliente", {jet::ColumnType::Long}, {}}});
      if (c.relationFirst) jet::createRelation(db, relation);
      jet::createIndex(db, "Docs", {"PorCliente", {{"Cliente", c.descending}}, false, true});
      if (!c.relationFirst) jet::createRelation(db, relation);
    }
    // The relations of a table a run makes come with the next run.
    const std::string first = run(model.path, target.path), second = run(model.path, target.path);
    EXPECT_EQ(frm.txtErr.Text, "");
    EXPECT_NE(second.find("Relación. Nueva: 'Rel'   Crear: Ok."), std::string::npos) << second;
    EXPECT_EQ(run(model.path, target.path), "Las bases de datos son idénticas.") << first << second;
    jet::test::expectReadersAgree(target.path);
  }
}

// Fields whose names differ from the model's only in letter case are the same fields, but a
// relation compares its names exactly: the relation made names them as the model does, so that
// the next run finds it equal (indexTestV2007.accdb's Table2.id against linkeeTest.accdb's ID).
TEST_F(AccessRepair, ARelationNamesItsFieldsAsTheModelDoes) {
  frm.checkBox("chkRepRelNuevas")->Value = 1;
  const jet::test::Copy model("emptyV2000.mdb"), target("emptyV2000.mdb");
  for (const auto& [path, id, ref] : {std::tuple{model.path, "Id", "IdPadre"}, std::tuple{target.path, "ID", "IDPADRE"}}) {
    jet::Database db = jet::Database::open(path);
    jet::createTable(db, "Padre", {{id, {jet::ColumnType::Long}, {}}});
    jet::createIndex(db, "Padre", {"PrimaryKey", {{id, false}}, true, true});
    jet::createTable(db, "Hijo", {{ref, {jet::ColumnType::Long}, {}}});
  }
  {
    jet::Database db = jet::Database::open(model.path);
    jet::createRelation(db, {"Rel", "Hijo", "Padre", {{"IdPadre", "Id"}}, false, false});
  }
  const std::string first = run(model.path, target.path);
  EXPECT_NE(first.find("Relación. Nueva: 'Rel'   Crear: Ok."), std::string::npos) << first;
  EXPECT_EQ(frm.txtErr.Text, "");
  EXPECT_EQ(run(model.path, target.path), "Las bases de datos son idénticas.") << first;
  jet::test::expectReadersAgree(target.path);
}

// Every repair ticked, between pairs of files Access made: no run repairs what an earlier run
// repaired (neither again nor back), and within four runs one repairs nothing. A run may leave
// work to the next: the relations of the tables it made, and a field a drop could not take out
// before the index or relation on it went later in the same run (fields come before indexes and
// relations in a table's comparison). The nulls rule of indexes is not compared (see the random
// changes below). BRENIK_CADA_PAR=N takes, in place of the pairs below, every Nth of all the
// pairs of Access-made files (Access 97 files are not targets): 1 for all 1,980, about twenty
// minutes.
TEST_F(AccessRepair, EveryRepairConvergesOnPairsOfRealFiles) {
  frm.chkIdxCeroSN.Value = 0;
  frm.chkMCeroSN.Value = 0;
  for (const char* name : {"chkRepTableNew", "chkRepTableElim", "chkRepFldNew", "chkRepFldElim",
                           "chkRepFldModif", "chkRepIdxNuevos", "chkRepIdxElim", "chkRepIdxModif",
                           "chkRepRelNuevas", "chkRepRelElim", "chkRepRelModif", "chkRepDef",
                           "chkRepCeroSN"})
    frm.checkBox(name)->Value = 1;
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"northwind.mdb", "emptyV2000.mdb"},        {"northwind.mdb", "testV2000.mdb"},
      {"indexTestV2000.mdb", "testV2000.mdb"},    {"testV2000.mdb", "indexTestV2000.mdb"},
      {"compIndexTestV2000.mdb", "indexTestV2003.mdb"},
      {"testIndexPropertiesV2000.mdb", "testV2003.mdb"}, {"delColTestV2000.mdb", "northwind.mdb"},
      {"fixedNumericTestV2000.mdb", "emptyV2000.mdb"},  // decimal fields
      {"calcFieldTestV2010.accdb", "testV2000.mdb"},  // a decimal an .accdb keeps otherwise
      // Access 2007 and later files, as targets and models, with each other and with .mdb files.
      {"indexTestV2007.accdb", "testV2007.accdb"}, {"indexTestV2000.mdb", "testV2007.accdb"},
      {"testV2007.accdb", "indexTestV2000.mdb"},   {"indexTestV2010.accdb", "testV2010.accdb"},
      {"northwind.mdb", "complexDataTestV2007.accdb"}};
  if (const int every = jet::test::fromEnvironment("BRENIK_CADA_PAR", 0); every > 0) {
    std::vector<std::string> files;
    for (const fs::path& folder : {kFolder, kAccdbFolder})
      if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
          if (e.path().extension() == ".mdb" || e.path().extension() == ".accdb")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    const auto jet3 = [&](const std::string& name) {
      std::ifstream in(fixturePath(name), std::ios::binary);
      in.seekg(0x14);
      return in.get() == 0;
    };
    pairs.clear();
    int n = 0;
    for (const auto& m : files)
      for (const auto& t : files)
        if (m != t && !jet3(t) && n++ % every == 0) pairs.emplace_back(m, t);
  }
  for (const auto& [modelName, targetName] : pairs) {
    SCOPED_TRACE(modelName + " -> " + targetName);
    if (!fs::exists(fixturePath(modelName)) || !fs::exists(fixturePath(targetName))) {
      std::printf("%s -> %s: no está, se omite\n", modelName.c_str(), targetName.c_str());
      continue;
    }
    const std::string model = fixturePath(modelName).string();
    const std::string target = copy(targetName, modelName + "_" + targetName);
    std::set<Said> done;
    std::string reports;
    bool settled = false;
    for (int pass = 1; pass <= 4 && !settled; ++pass) {
      const std::string report = run(model, target);
      reports += "vuelta " + std::to_string(pass) + ":\n" + report + frm.txtErr.Text;
      settled = true;
      for (const Said& s : objects(report)) {
        if (!repaired(s)) continue;
        settled = false;
        EXPECT_TRUE(done.insert(s).second) << s.line << "\n" << reports;
      }
    }
    EXPECT_TRUE(settled) << reports;
    jet::test::expectReadersAgree(target);
  }
}

// Fields of the model the writer does not make (Access 2007 and later: calculated, whose values
// an expression computes; attachments and multi-valued, whose values live in hidden tables) are
// refused, saying which and why; the plain fields beside them are made.
TEST_F(AccessRepair, FieldsOfKindsTheWriterDoesNotMakeAreRefused) {
  const struct {
    const char* model;
    const char* plain;    // a plain field made
    const char* refused;  // the field refused
    const char* says;
  } cases[] = {
      {"calcFieldTestV2010.accdb", "FirstName", "LastFirst",
       "El campo 'LastFirst' es calculado (Access 2010 o posterior): este programa no crea campos "
       "calculados."},
      {"complexDataTestV2007.accdb", "memo-data", "attach-data",
       "El campo 'attach-data' es de datos adjuntos o multivalor (Access 2007 o posterior): sus "
       "valores viven en una tabla oculta que este programa no crea."},
  };
  frm.chkRepFldNew.Value = 1;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.model);
    if (!fs::exists(fixturePath(k.model))) GTEST_SKIP() << "no está la carpeta .accdb";
    const std::string target = copy("testV2010.accdb", std::string(k.model) + ".destino.accdb");
    const std::string report = run(fixturePath(k.model).string(), target);
    EXPECT_NE(report.find("Campo Nuevo: '" + std::string(k.refused) + "'"), std::string::npos) << report;
    EXPECT_NE(frm.txtErr.Text.find(k.says), std::string::npos) << frm.txtErr.Text;
    jet::Database db = jet::Database::open(target);
    const jet::TableDef def = db.tableDef("Table1");
    EXPECT_GE(def.findColumn(k.plain), 0);
    EXPECT_LT(def.findColumn(k.refused), 0);
  }
}

// The indexes of new tables whose creation failed, as the next run names them.
std::vector<Said> failedIndexesOfNewTables(const std::string& report) {
  std::vector<Said> out;
  std::istringstream in(report);
  std::string table;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("TABLA NUEVA: ", 0) == 0) {
      table = line.substr(13, line.find("   ", 13) - 13);
    } else if (line.rfind("   Indice: '", 0) == 0 && line.ends_with("¡¡Error!!") && !table.empty()) {
      const auto end = line.find('\'', 12);
      out.push_back({table, "Idx.", line.substr(12, end - 12), line});
    } else if (line.rfind("   ", 0) != 0) {
      table.clear();
    }
  }
  return out;
}

// Random changes of fields, indexes, tables and relations made to one copy of a file (the model)
// are repaired on another copy (the target) by one run with every repair of those ticked:
// the target is sound, every reader reads it alike, and the next run reports only what the first
// could not repair. (The model may reach in steps what the database refuses in one: a column made
// required after rows were written without it cannot be added as required to a table with rows.
// The nulls rule of indexes is not compared: an index made through the catalog allows nulls,
// whatever the model's says, which the README lists among what a second run reports.)
// BRENIK_CAMBIOS_AZAR, BRENIK_SEMILLA and BRENIK_FICHEROS as for the writer's random changes.
TEST_F(AccessRepair, RandomChangesAreRepairedInOneRun) {
  frm.chkDef.Value = 1;
  frm.chkIdxCeroSN.Value = 0;
  frm.chkMCeroSN.Value = 0;
  for (const char* name :
       {"chkRepFldNew", "chkRepFldElim", "chkRepFldModif", "chkRepDef", "chkRepCeroSN",
        "chkRepIdxNuevos", "chkRepIdxElim", "chkRepIdxModif", "chkRepTableNew", "chkRepTableElim",
        "chkRepRelNuevas", "chkRepRelElim", "chkRepRelModif"})
    frm.checkBox(name)->Value = 1;
  const int changes = jet::test::fromEnvironment("BRENIK_CAMBIOS_AZAR", 8);
  const auto seeds = static_cast<unsigned>(jet::test::fromEnvironment("BRENIK_SEMILLA", 1000));
  int repairs = 0;
  const std::vector<std::string> files = jet::test::filesFromEnvironment(
      {"compIndexTestV2000.mdb", "indexTestV2000.mdb", "northwind.mdb",
       "testIndexPropertiesV2000.mdb", "testRefGlobalV2000.mdb", "testV2003.mdb",
       "generated/guid_binario.mdb", "indexTestV2007.accdb", "testV2010.accdb",
       "complexDataTestV2010.accdb"});
  for (std::size_t f = 0; f < files.size(); ++f) {
    const unsigned seed = seeds + static_cast<unsigned>(f);
    SCOPED_TRACE(files[f] + ", semilla " + std::to_string(seed));
    const jet::test::Copy modelCopy(files[f]), targetCopy(files[f]);
    const std::string& model = modelCopy.path;
    const std::string& target = targetCopy.path;
    std::string made;
    int changed = 0, mended = 0;
    {
      jet::Database m = jet::Database::open(model);
      std::mt19937 rng(seed);
      for (int step = 0; step < changes; ++step) try {
          made += jet::test::changeAtRandom(m, rng, step).what + "\n";
          ++changed;
        } catch (const Failure&) {
        }
    }
    const std::string first = run(model, target);
    const std::string why = "cambios:\n" + made + "primera vuelta:\n" + first + frm.txtErr.Text;
    std::set<Said> failed;
    for (const Said& s : objects(first)) {
      mended += repaired(s);
      if (s.line.find("¡¡Error!!") != std::string::npos) failed.insert(s);  // a default may follow
    }
    // An index a new table could not take comes back on the next run as a new index of it.
    for (const Said& s : failedIndexesOfNewTables(first)) failed.insert(s);
    repairs += mended;
    std::printf("%s: %d cambios en el modelo, %d reparaciones hechas, %zu rechazadas\n",
                files[f].c_str(), changed, mended, failed.size());
    EXPECT_EQ(frm.txtErr.Text.empty(), failed.empty()) << why;
    jet::test::expectReadersAgree(target);  // with the structure checker
    const std::string second = run(model, target);
    if (failed.empty()) {
      EXPECT_EQ(second, "Las bases de datos son idénticas.") << why;
      continue;
    }
    std::size_t lines = 0;
    std::istringstream in(second);
    // An index line's description block (six blanks in) is not a line of its own.
    for (std::string line; std::getline(in, line);)
      lines += line.size() > 1 && line.rfind("Tabla: ", 0) != 0 && line.rfind("      ", 0) != 0;
    const auto again = objects(second);
    EXPECT_EQ(again.size(), lines) << why << "segunda vuelta:\n" << second;
    for (const Said& s : again)
      EXPECT_EQ(failed.count(s), 1u) << why << "segunda vuelta:\n" << second;
  }
  EXPECT_GT(repairs, 0);
}

}  // namespace
}  // namespace brenik::test
