#pragma once

// The objects a difference report speaks of, to tell one run's report from the next.

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "repair/Outcomes.h"

namespace brenik::test {

// What a report says of one object: its table (or "" for whole tables), its kind and name.
struct Said {
  std::string table, kind, name, line;
  bool operator<(const Said& o) const {
    return std::tie(table, kind, name) < std::tie(o.table, o.kind, o.name);
  }
};

// The report's lines of fields, indexes, relations and whole tables; the detail lines of a new
// table belong to it. A field whose default alone differs has a line of another shape, left out.
inline std::vector<Said> objects(const std::string& report) {
  std::vector<Said> out;
  std::istringstream in(report);
  std::string line, table;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Tabla: ", 0) == 0) {
      table = line.substr(7);
    } else if (line.rfind("TABLA ", 0) == 0 || line.rfind("CONSULTA ", 0) == 0) {
      const auto colon = line.find(": ");
      const auto end = line.find("   ", colon);
      out.push_back({"", "TABLA", line.substr(colon + 2, end - colon - 2), line});
      table = "#nueva";  // its detail lines belong to the new table
    } else if (table != "#nueva" && line.rfind("   ", 0) == 0 &&
               line.find('\'') != std::string::npos && line.rfind("      ", 0) != 0) {
      const auto q = line.find('\'');
      const auto q2 = line.find('\'', q + 1);
      const std::string word = line.substr(3, line.find(' ', 3) - 3);  // Campo, Idx., Relación.
      out.push_back({table, word, line.substr(q + 1, q2 - q - 1), line});
    }
  }
  return out;
}

// A repair of the object was made.
inline bool repaired(const Said& s) {
  return s.line.ends_with("Crear: Ok.") || s.line.ends_with("Modificar: Ok.") ||
         s.line.ends_with("Eliminar: Ok.");
}

// The report without the outcomes the repairs wrote behind its lines.
inline std::string withoutOutcomes(std::string report) {
  for (const char* outcome : {repair::kCrearOk, repair::kCrearError, repair::kModificarOk,
                              repair::kModificarError, repair::kEliminarOk, repair::kEliminarError})
    for (auto at = report.find(outcome); at != std::string::npos; at = report.find(outcome, at))
      report.erase(at, std::string(outcome).size());
  return report;
}

}  // namespace brenik::test
