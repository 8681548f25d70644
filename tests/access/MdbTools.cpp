#include "MdbTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace brenik::jet::test {

namespace fs = std::filesystem;

std::string mdbtoolsMissing() {
  for (const char* tool : {"mdb-tables", "mdb-schema", "mdb-prop", "mdb-export"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
      return std::string(tool) + " no está instalado (paquete mdbtools; scripts/deps.sh)";
  return {};
}

namespace {

std::string folder(const char* name) {
  const fs::path dir = fs::path(BRENIK_FIXTURES) / name;
  std::error_code ec;
  return fs::is_directory(dir, ec) ? dir.string() : std::string();
}

std::vector<std::string> filesIn(const std::string& dir, const char* extension) {
  std::vector<std::string> out;
  if (dir.empty()) return out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == extension) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string accessFixtures() { return folder("access"); }
std::string accdbFixtures() { return folder("accdb"); }
std::vector<std::string> fixtureFiles() { return filesIn(accessFixtures(), ".mdb"); }
std::vector<std::string> accdbFixtureFiles() { return filesIn(accdbFixtures(), ".accdb"); }

std::vector<std::string> allFixtureFiles() {
  std::vector<std::string> out = fixtureFiles();
  const std::vector<std::string> accdb = accdbFixtureFiles();
  out.insert(out.end(), accdb.begin(), accdb.end());
  return out;
}

std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "no se pudo ejecutar: " << command;
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

}  // namespace

std::vector<std::string> mdbTables(const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& line :
       split(run("mdb-tables -S -1 " + quote(file) + " 2>/dev/null"), '\n'))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::map<std::string, MdbTable> mdbSchema(const std::string& file) {
  std::map<std::string, MdbTable> out;
  // Columns: "\t[name]\t\t\tType (size) NOT NULL DEFAULT x,"
  static const std::regex create(R"(^CREATE TABLE \[(.*)\]$)");
  static const std::regex column(
      R"(^\t\[(.*)\]\t+([A-Za-z/ ]+?|Unknown_[0-9a-f]{4})(?: \(([0-9, ]+)\))?( NOT NULL)?(?: DEFAULT (.*?))?,? *$)");
  MdbTable* table = nullptr;
  for (const std::string& line : split(run("mdb-schema --no-drop-table --not-null --default-values "
                                           "--no-indexes --no-relations --no-comments " +
                                           quote(file) + " access 2>/dev/null"),
                                       '\n')) {
    std::smatch m;
    if (std::regex_match(line, m, create)) {
      table = &out[m[1]];
    } else if (table && std::regex_match(line, m, column)) {
      MdbColumn c;
      c.name = m[1];
      c.type = m[2];
      c.size = m[3];
      c.notNull = m[4].matched;
      if (m[5].matched) c.defaultValue = m[5];
      table->columns.push_back(c);
    } else if (line == ");") {
      table = nullptr;
    }
  }
  // Indexes: "ALTER TABLE `t` ADD [UNIQUE ]INDEX `n` (`a` DESC, `b`);", "ADD PRIMARY KEY (...)"
  static const std::regex index(
      R"(^ALTER TABLE `(.*)` ADD (PRIMARY KEY|UNIQUE INDEX `(.*)`|INDEX `(.*)`) \((.*)\);$)");
  for (const std::string& line : split(run("mdb-schema --no-drop-table --indexes --no-relations "
                                           "--no-comments " +
                                           quote(file) + " mysql 2>/dev/null"),
                                       '\n')) {
    std::smatch m;
    if (!std::regex_match(line, m, index)) continue;
    MdbTable& t = out[m[1]];
    MdbIndex x;
    x.primary = m[2] == "PRIMARY KEY";
    x.unique = m[3].matched;
    x.name = m[3].matched ? m[3].str() : m[4].str();
    for (std::string part : split(m[5], ',')) {
      part = trim(part);
      if (part.empty()) continue;
      part.erase(std::remove(part.begin(), part.end(), '`'), part.end());
      x.columns.push_back(part);
    }
    // mdbtools 1.0 pairs physical and logical indexes by number and loses the columns
    // when those numbers differ; such a table's index list cannot serve as a reference.
    if (x.columns.empty()) t.indexesUnreadable = true;
    t.indexes.push_back(x);
  }
  return out;
}

std::map<std::string, std::map<std::string, std::string>> mdbProp(const std::string& file,
                                                                  const std::string& object) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::map<std::string, std::string>* target = nullptr;
  for (const std::string& line :
       split(run("mdb-prop " + quote(file) + " " + quote(object) + " 2>/dev/null"), '\n')) {
    if (line.rfind("name: ", 0) == 0) {
      const std::string name = line.substr(6);
      target = &out[name == "(none)" ? std::string() : name];
    } else if (target && line.size() > 1 && line[0] == '\t') {
      const auto colon = line.find(": ");
      if (colon != std::string::npos) (*target)[line.substr(1, colon - 1)] = line.substr(colon + 2);
    }
  }
  return out;
}

std::vector<std::vector<std::string>> mdbExport(const std::string& file, const std::string& table) {
  // Quoted CSV: a text may hold commas, quotes, line breaks and any control character, so
  // records are split by the quoting, not by a separator that a value could contain. A null
  // is the unquoted "<NULL>".
  const std::string text = run("mdb-export -0 '<NULL>' -T '%Y-%m-%d %H:%M:%S' -b hex " +
                               quote(file) + " " + quote(table) + " 2>/dev/null");
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      record.push_back(std::move(field));
      field.clear();
      out.push_back(std::move(record));
      record.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !record.empty()) {
    record.push_back(std::move(field));
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace brenik::jet::test
