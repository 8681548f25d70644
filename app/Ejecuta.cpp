#include "app/Ejecuta.h"

#include <fstream>
#include <sstream>

#include "app/Compara.h"
#include "connect/Conexion.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::cli {

namespace {

// Adds the statement begun at `begin` (a line count) unless it holds nothing.
void keep(std::vector<ScriptStatement>& out, const std::string& text, int begin) {
  std::string t(trimmed(text));
  if (t.empty()) return;
  // The line of its first character, not of the blanks before it.
  for (std::size_t i = 0; i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                                             text[i] == '\r' || text[i] == '\n');
       ++i)
    if (text[i] == '\n') ++begin;
  out.push_back({std::move(t), begin});
}

std::vector<ScriptStatement> batches(const std::string& text) {
  std::vector<ScriptStatement> out;
  std::istringstream in(text);
  std::string line, batch;
  int number = 0, begin = 1;
  while (std::getline(in, line)) {
    ++number;
    if (equalsIgnoreCase(trimmed(line), "GO")) {
      keep(out, batch, begin);
      batch.clear();
      begin = number + 1;
    } else {
      batch += line + "\n";
    }
  }
  keep(out, batch, begin);
  return out;
}

std::vector<ScriptStatement> jetStatements(const std::string& text) {
  std::vector<ScriptStatement> out;
  std::string statement;
  int line = 1, begin = 1;
  char closing = 0;  // the character that ends the quote the text is in
  for (const char c : text) {
    if (closing) {
      statement += c;
      if (c == closing) closing = 0;  // a doubled quote opens again at once
    } else if (c == ';') {
      keep(out, statement, begin);
      statement.clear();
      begin = line;
    } else {
      statement += c;
      if (c == '\'' || c == '"' || c == '#') closing = c;
      if (c == '[') closing = ']';
    }
    if (c == '\n') ++line;
  }
  keep(out, statement, begin);
  return out;
}

// The statement as a line of the progress: its first line, cut short.
std::string shown(const std::string& statement) {
  std::string first = statement.substr(0, statement.find('\n'));
  if (leftChars(first, 81).size() < first.size()) first = leftChars(first, 77) + "...";
  return first;
}

}  // namespace

std::vector<ScriptStatement> splitScript(const std::string& text, bool tsql) {
  return tsql ? batches(text) : jetStatements(text);
}

int ejecuta(const std::string& file, const std::string& target, ui::frmPrincipal& frm,
            std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (const std::string why = ui::whyNotReadable(file); !why.empty() || !in) {
    err << "brenik-compara: no se puede leer el fichero de instrucciones '" << file
        << "': " << (why.empty() ? "no se puede abrir" : why) << ".\n";
    return kNoRealizada;
  }
  text << in.rdbuf();
  ui::WindowState& s = frm.state();
  const bool tsql = s.cmbTipoBDAct.Text != "Access";
  const std::vector<ScriptStatement> statements = splitScript(text.str(), tsql);
  if (statements.empty()) {
    err << "brenik-compara: '" << file << "' no tiene ninguna instrucción.\n";
    return kNoRealizada;
  }
  if (!tsql && !ui::opensForReading(target)) {
    err << "brenik-compara: no se puede abrir el fichero '" << target
        << "' (actualizar): " << ui::whyNotReadable(target) << ".\n";
    return kNoRealizada;
  }
  platform::Connection& cn = frm.databases().cnAct;
  if (!abreConexion(s, cn, target, kLadoActualizar, s.cmbServerAct.Text, s.txtUsuarioAct.Text,
                    s.txtPwdAct.Text))
    return kNoRealizada;
  // Closed before the process may end at once: an Access file lets go of its lock file then.
  struct Closing {
    platform::Connection& cn;
    ~Closing() {
      if (cn.State() == platform::adStateOpen) cn.Close();
    }
  } closing{cn};
  const std::size_t n = statements.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ScriptStatement& st = statements[i];
    try {
      cn.Execute(st.text);
    } catch (const Failure& f) {
      err << "brenik-compara: la instrucción " << i + 1 << " de " << n << " (línea " << st.line
          << ") falló: " << f.description() << " (" << f.number() << ")\n"
          << "  " << shown(st.text) << "\n"
          << "brenik-compara: hechas " << i << " de " << n
          << "; las siguientes no se ejecutan.\n";
      return kInstruccionFallida;
    }
    out << "Ok " << i + 1 << "/" << n << ": " << shown(st.text) << "\n";
  }
  return kEjecutada;
}

}  // namespace brenik::cli
