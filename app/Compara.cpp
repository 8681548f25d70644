#include "app/Compara.h"

#include <fstream>

#include "app/CheckBoxes.h"
#include "app/Ejecuta.h"
#include "app/JsonReport.h"
#include "connect/Guion.h"
#include "platform/access/file/Database.h"
#include "ui/Layout.h"
#include "util/Failure.h"

namespace brenik::cli {

namespace {

const char kIdentityText[] = "Las bases de datos son idénticas.";

const char kHelp[] =
    "Uso: brenik-compara [opciones] MODELO ACTUALIZAR\n"
    "     brenik-compara --comprobar FICHERO\n"
    "     brenik-compara --ejecutar=FICHERO.sql [opciones de ACTUALIZAR] ACTUALIZAR\n"
    "\n"
    "Compara la estructura de la base de datos MODELO con la de ACTUALIZAR y escribe el\n"
    "informe de diferencias en la salida estándar. Con las acciones activadas (--set) repara\n"
    "ACTUALIZAR: haga antes una copia de seguridad.\n"
    "MODELO y ACTUALIZAR son ficheros .mdb o .accdb (Access) o nombres de base de datos (SQL\n"
    "Server).\n"
    "\n"
    "Opciones:\n"
    "  --tipo-modelo=access|sqlserver       tipo de la base de datos modelo (access)\n"
    "  --tipo-actualizar=access|sqlserver   tipo de la base de datos a actualizar (access)\n"
    "  --servidor-modelo=S                  servidor SQL Server del modelo (obligatorio si es\n"
    "                                       sqlserver)\n"
    "  --usuario-modelo=U                   usuario SQL Server del modelo (vacío: seguridad\n"
    "                                       integrada)\n"
    "  --servidor-actualizar=S              servidor SQL Server de la base a actualizar\n"
    "                                       (obligatorio si es sqlserver)\n"
    "  --usuario-actualizar=U               usuario SQL Server de la base a actualizar\n"
    "  --set CONTROL=0|1                    marca (1) o desmarca (0) una casilla por su nombre\n"
    "                                       o por su texto (lista al final), después de los\n"
    "                                       valores que fija el tipo; repetible, en orden, como\n"
    "                                       clics en la ventana\n"
    "  --continuar                          responde Sí si las versiones son distintas\n"
    "  --errores=FICHERO                    escribe el registro de errores en FICHERO\n"
    "  --crlf                               mantiene los finales de línea CR LF del informe\n"
    "  --formato=texto|json                 informe de texto (el de la ventana) o JSON para\n"
    "                                       programas: una entrada por línea del informe con\n"
    "                                       los valores de las dos bases de datos, y el\n"
    "                                       registro de errores (docs/informe.schema.json)\n"
    "  --guion=FICHERO                      ensayo: no cambia ACTUALIZAR; escribe en FICHERO,\n"
    "                                       en el orden de la ejecución, cada cambio de las\n"
    "                                       reparaciones activadas como instrucción de su\n"
    "                                       lenguaje (Jet SQL o T-SQL); el informe dice Guion\n"
    "                                       donde diría Ok.\n"
    "  --comprobar FICHERO                  comprueba la estructura de un fichero de Access\n"
    "                                       2000 o posterior, .mdb o .accdb (páginas,\n"
    "                                       definiciones, filas,\n"
    "                                       valores largos e índices): escribe un problema por\n"
    "                                       línea y un resumen; lo que no es un daño (lo que\n"
    "                                       Access deja atrás, lo que no se pudo comprobar) va\n"
    "                                       aparte, tras «aviso:»\n"
    "  --ejecutar=FICHERO ACTUALIZAR        ejecuta en ACTUALIZAR, en orden y como la consola,\n"
    "                                       cada instrucción de FICHERO (un guion de --guion\n"
    "                                       revisado, por ejemplo): Jet SQL separado por «;» en\n"
    "                                       Access, lotes separados por GO en SQL Server; se\n"
    "                                       detiene en la primera que falla y dice cuál\n"
    "  --help                               muestra esta ayuda\n"
    "  --version                            muestra la versión\n"
    "\n"
    "Las contraseñas nunca van en la línea de órdenes: se leen de BRENIK_PWD_MODELO y\n"
    "BRENIK_PWD_ACTUALIZAR o, si se indica usuario y la variable no existe, se piden sin eco\n"
    "cuando la entrada estándar es un terminal.\n"
    "\n"
    "Los mensajes y el registro de errores van a la salida de errores.\n"
    "\n"
    "Estado de salida:\n"
    "  0  las bases de datos son idénticas\n"
    "  1  el informe muestra diferencias\n"
    "  2  no se pudo comparar (argumentos, control desconocido, base de datos que no abre,\n"
    "     falta el servidor de un lado SQL Server, catálogo ilegible)\n"
    "  3  detenida en la pregunta de versiones distintas (use --continuar)\n"
    "  4  el informe muestra diferencias y al menos una reparación falló (ver el registro\n"
    "     de errores)\n"
    "Con --ejecutar: 0 se ejecutaron todas, 1 una falló (las anteriores quedan hechas), 2 no\n"
    "se pudo empezar.\n"
    "Con --comprobar: 0 el fichero está bien (aunque haya avisos), 1 está dañado, 2 no se\n"
    "pudo comprobar (no abre, no es una base de datos o es de Access 97).\n"
    "\n";

// Messages go to standard error; the version question is answered from --continuar.
class CliDialogs : public ui::Dialogs {
 public:
  CliDialogs(std::ostream& err, bool answer) : err_(err), answer_(answer) {}

  void MsgBox(const std::string& text, ui::MsgIcon) override {
    err_ << lf(text) << '\n';
  }
  bool AskYesNo(const std::string& text) override {
    err_ << lf(text) << '\n'
         << (answer_ ? "Sí (--continuar)" : "No (use --continuar para seguir)") << '\n';
    return answer_;
  }
  void RepaintStatus() override {}
  void RepaintVersionLabels() override {}
  std::optional<std::string> ShowOpen(const ui::OpenFileRequest&) override { return {}; }
  void ClipboardClear() override {}
  void ClipboardSetText(const std::string&) override {}
  void SetPointer(ui::Pointer) override {}

  static std::string lf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
  }

 private:
  std::ostream& err_;
  bool answer_;
};

struct SideOptions {
  std::string tipo = "access";
  std::optional<std::string> servidor, usuario;
};

struct Options {
  SideOptions modelo, actualizar;
  std::vector<std::pair<std::string, std::string>> sets;  // control, value, in order
  bool continuar = false, crlf = false, help = false, version = false;
  bool json = false;  // --formato=json
  std::optional<std::string> errores;
  std::optional<std::string> guion;
  std::optional<std::string> comprobar;
  std::optional<std::string> ejecutar;
  std::vector<std::string> names;
};

struct UsageError {
  std::string message;
};

Options parse(const std::vector<std::string>& args) {
  Options o;
  bool positionalOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (positionalOnly || a.empty() || a[0] != '-' || a == "-") {
      o.names.push_back(a);
      continue;
    }
    if (a == "--") {
      positionalOnly = true;
      continue;
    }
    const auto eq = a.find('=');
    const std::string key = a.substr(0, eq);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? a.substr(eq + 1) : std::string();
    auto needValue = [&] {
      if (!hasValue) throw UsageError{"La opción " + key + " necesita un valor (" + key + "=...)."};
    };
    auto noValue = [&] {
      if (hasValue) throw UsageError{"La opción " + key + " no admite valor."};
    };
    if (key == "--help" || key == "-h") {
      o.help = true;
    } else if (key == "--version") {
      noValue();
      o.version = true;
    } else if (key == "--tipo-modelo" || key == "--tipo-actualizar") {
      needValue();
      if (value != "access" && value != "sqlserver")
        throw UsageError{"Tipo de base de datos desconocido en " + key + ": '" + value +
                         "' (use access o sqlserver)."};
      (key == "--tipo-modelo" ? o.modelo : o.actualizar).tipo = value;
    } else if (key == "--servidor-modelo") {
      needValue();
      o.modelo.servidor = value;
    } else if (key == "--usuario-modelo") {
      needValue();
      o.modelo.usuario = value;
    } else if (key == "--servidor-actualizar") {
      needValue();
      o.actualizar.servidor = value;
    } else if (key == "--usuario-actualizar") {
      needValue();
      o.actualizar.usuario = value;
    } else if (key == "--set") {
      std::string setting = value;
      if (!hasValue) {
        if (i + 1 >= args.size()) throw UsageError{"La opción --set necesita CONTROL=0|1."};
        setting = args[++i];
      }
      const auto sep = setting.rfind('=');
      const std::string control = setting.substr(0, sep);
      const std::string v = sep == std::string::npos ? std::string() : setting.substr(sep + 1);
      if (sep == std::string::npos || (v != "0" && v != "1"))
        throw UsageError{"Valor no válido en --set '" + setting + "': use CONTROL=0 o CONTROL=1."};
      o.sets.emplace_back(control, v);
    } else if (key == "--comprobar") {
      std::string file = value;
      if (!hasValue) {
        if (i + 1 >= args.size()) throw UsageError{"La opción --comprobar necesita un fichero de Access."};
        file = args[++i];
      }
      if (file.empty()) throw UsageError{"La opción --comprobar necesita un fichero de Access."};
      o.comprobar = file;
    } else if (key == "--continuar") {
      noValue();
      o.continuar = true;
    } else if (key == "--crlf") {
      noValue();
      o.crlf = true;
    } else if (key == "--formato") {
      needValue();
      if (value != "texto" && value != "json")
        throw UsageError{"Formato desconocido en --formato: '" + value + "' (use texto o json)."};
      o.json = value == "json";
    } else if (key == "--guion") {
      needValue();
      if (value.empty()) throw UsageError{"La opción --guion necesita un nombre de fichero."};
      o.guion = value;
    } else if (key == "--ejecutar") {
      needValue();
      if (value.empty()) throw UsageError{"La opción --ejecutar necesita un nombre de fichero."};
      o.ejecutar = value;
    } else if (key == "--errores") {
      needValue();
      if (value.empty()) throw UsageError{"La opción --errores necesita un nombre de fichero."};
      o.errores = value;
    } else {
      throw UsageError{"Opción desconocida: " + key +
                       (key.find("pwd") != std::string::npos ||
                                key.find("password") != std::string::npos ||
                                key.find("contrase") != std::string::npos
                            ? " (las contraseñas se dan en BRENIK_PWD_MODELO y "
                              "BRENIK_PWD_ACTUALIZAR)"
                            : "")};
    }
  }
  if (o.comprobar && o.guion)
    throw UsageError{"--comprobar no cambia nada: no admite --guion."};
  if (o.json && o.comprobar)
    throw UsageError{"--comprobar no escribe el informe de diferencias: no admite --formato=json."};
  if (o.json && o.crlf)
    throw UsageError{"--crlf es para el informe de texto: no se combina con --formato=json."};
  if (o.comprobar && !o.names.empty())
    throw UsageError{"--comprobar comprueba un solo fichero; no se le dan MODELO ni ACTUALIZAR."};
  if (o.ejecutar) {
    if (o.comprobar || o.guion || o.json || o.errores || !o.sets.empty())
      throw UsageError{"--ejecutar solo ejecuta un fichero de instrucciones en ACTUALIZAR: no admite "
                       "--comprobar, --guion, --formato, --errores ni --set."};
    if (o.names.size() != 1)
      throw UsageError{"--ejecutar necesita una sola base de datos, ACTUALIZAR (se dieron " +
                       std::to_string(o.names.size()) + ")."};
    return o;
  }
  if (!o.help && !o.version && !o.comprobar && o.names.size() != 2)
    throw UsageError{"Se necesitan dos bases de datos, MODELO y ACTUALIZAR (se dieron " +
                     std::to_string(o.names.size()) + ")."};
  return o;
}

// A failed repair writes its error outcome behind its line, or (copies of a field's default or
// zero-length rule) an entry in the error log alone.
bool repairFailed(const std::string& report, const std::string& log) {
  return report.find("¡¡Error!!") != std::string::npos || !log.empty();
}

std::string lineEnds(const std::string& text, bool crlf) {
  return crlf ? text : CliDialogs::lf(text);
}

void writeBlock(std::ostream& os, const std::string& text, bool crlf) {
  if (text.empty()) return;
  os << lineEnds(text, crlf);
  if (text.back() != '\n') os << (crlf ? "\r\n" : "\n");
}

// --comprobar: the checker's findings on standard output, one a line, then a summary.
int comprueba(const std::string& path, std::ostream& out, std::ostream& err) {
  if (!ui::opensForReading(path)) {
    err << "brenik-compara: no se puede abrir el fichero '" << path
        << "': " << ui::whyNotReadable(path) << ".\n";
    return kNoRealizada;
  }
  jet::CheckReport report;
  try {
    jet::Database db = jet::Database::open(
        path, [&err](const Notice& n) { err << "brenik-compara: " << n.text << "\n"; });
    report = jet::checkDatabase(db);
  } catch (const Failure& f) {
    err << "brenik-compara: no se puede comprobar el fichero '" << path << "': " << f.description()
        << "\n";
    return kNoRealizada;
  }
  const std::vector<std::string>& findings = report.findings;
  for (const std::string& f : findings) out << f << '\n';
  for (const std::string& n : report.notes) out << "aviso: " << n << '\n';
  if (findings.empty()) {
    out << "'" << path << "': la estructura está bien.\n";
    return kSano;
  }
  out << "'" << path << "': " << report.problems
      << (report.problems == 1 ? " problema" : " problemas") << " de estructura.\n";
  return kDanado;
}

// The dry run's script file, opened before anything runs so that a path that cannot be
// written is refused first.
struct ScriptFile {
  std::ofstream file;
  std::optional<Guion> guion;
};

bool openScript(const Options& o, ScriptFile& script, std::ostream& err) {
  if (!o.guion) return true;
  script.file.open(*o.guion, std::ios::binary | std::ios::trunc);
  if (!script.file) {
    err << "brenik-compara: no se puede escribir el fichero del guion '" << *o.guion << "'.\n";
    return false;
  }
  script.guion.emplace(o.actualizar.tipo == "sqlserver" ? "SQL Server" : "Access");
  return true;
}

// False when the script could not be written whole.
bool writeScript(const Options& o, ScriptFile& script, std::ostream& err) {
  if (!script.guion) return true;
  script.file << script.guion->text();
  if (script.file.flush()) return true;
  err << "brenik-compara: no se pudo escribir el fichero del guion '" << *o.guion << "'.\n";
  return false;
}

}  // namespace

int compara(const std::vector<std::string>& args, const platform::Providers& providers,
            std::ostream& out, std::ostream& err, const Environment& env, ui::Discovery discovery) {
  Options o;
  try {
    o = parse(args);
  } catch (const UsageError& e) {
    err << "brenik-compara: " << e.message << "\nUse --help para ver las opciones.\n";
    return kNoRealizada;
  }
  if (o.help) {
    CliDialogs quiet(err, false);
    out << kHelp << checkBoxTable(quiet, providers);
    return kIdenticas;
  }
  if (o.version) {
    // The version the window's caption shows, its last word.
    const std::string caption = ui::layout::kCaption;
    out << "brenik-compara " << caption.substr(caption.rfind(' ') + 1) << "\n";
    return kIdenticas;
  }
  if (o.comprobar) return comprueba(*o.comprobar, out, err);
  // A SQL Server side names its server: the first one discovery finds could be any.
  for (const auto& [side, name] : {std::pair{&o.modelo, "modelo"}, {&o.actualizar, "actualizar"}})
    if (side->tipo == "sqlserver" && (!side->servidor || side->servidor->empty())) {
      err << "brenik-compara: falta --servidor-" << name << "=S: la base de datos " << name
          << " es de SQL Server y hay que indicar su servidor.\n";
      return kNoRealizada;
    }

  // A log file that cannot be written is found out before anything is changed.
  std::ofstream logFile;
  if (o.errores) {
    logFile.open(*o.errores, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      err << "brenik-compara: no se puede escribir el fichero de errores '" << *o.errores << "'.\n";
      return kNoRealizada;
    }
  }

  ScriptFile script;
  if (!openScript(o, script, err)) return kNoRealizada;

  CliDialogs dialogs(err, o.continuar);
  ui::frmPrincipal frm(dialogs, providers, std::move(discovery));
  ui::WindowState& s = frm.state();
  frm.load();
  if (script.guion) script.guion->attach(frm.databases().cnAct);
  JsonReport json;
  if (o.json) frm.engine().observe(&json);
  // What a database says of its own accord (the backup an Access target gets before its first
  // change, a change an interrupted run left half made) is said on standard error, even when the
  // log goes to a file.
  const NoticeSink notice = [&err](const Notice& n) { err << "brenik-compara: " << n.text << "\n"; };
  frm.databases().cnMod.Notice = notice;
  frm.databases().cnAct.Notice = notice;

  // Kinds as chosen in the window, model first, so the same presets follow.
  struct Lado {
    ui::Side side;
    const SideOptions& opt;
    ui::ComboBox& server;
    ui::TextBox& user;
    ui::TextBox& pwd;
    const char* pwdVariable;
    const char* name;
  };
  const Lado lados[] = {
      {ui::Side::Modelo, o.modelo, s.cmbServerMod, s.txtUsuarioMod, s.txtPwdMod,
       "BRENIK_PWD_MODELO", "modelo"},
      {ui::Side::Actualizar, o.actualizar, s.cmbServerAct, s.txtUsuarioAct, s.txtPwdAct,
       "BRENIK_PWD_ACTUALIZAR", "actualizar"},
  };
  for (const Lado& l : lados)
    if (l.opt.tipo == "sqlserver") frm.kindChosen(l.side, 1);
  for (const Lado& l : lados) {
    if (l.opt.servidor) l.server.Text = *l.opt.servidor;
    if (l.opt.usuario) l.user.Text = *l.opt.usuario;
    if (auto pwd = env.variable ? env.variable(l.pwdVariable) : std::nullopt) {
      l.pwd.Text = *pwd;
    } else if (!l.user.Text.empty() && env.askSecret) {
      if (auto typed = env.askSecret("Contraseña de " + l.user.Text + " (" + l.name + "): "))
        l.pwd.Text = *typed;
    }
  }

  for (const auto& [named, value] : o.sets) {
    const std::optional<std::string> found = checkBoxNamed(s, named);
    if (!found) {
      err << "brenik-compara: control desconocido en --set: '" << named
          << "'. Controles (o su texto en la ventana; --help los lista): ";
      const auto& names = ui::WindowState::checkBoxNames();
      for (std::size_t i = 0; i < names.size(); ++i) err << (i ? ", " : "") << names[i];
      err << ".\n";
      return kNoRealizada;
    }
    const std::string& control = *found;
    const ui::CheckBox* box = s.checkBox(control);
    if (!box->Enabled) {
      err << "brenik-compara: aviso: " << control
          << " no se aplica con estos tipos de base de datos; se ignora.\n";
      continue;
    }
    frm.checkBoxClicked(control, value == "1" ? 1 : 0);
  }

  if (o.ejecutar) {
    const int status = ejecuta(*o.ejecutar, o.names[0], frm, out, err);
    if (env.finished) env.finished(status);
    return status;
  }

  frm.nameChanged(ui::Side::Modelo, o.names[0]);
  frm.nameChanged(ui::Side::Actualizar, o.names[1]);
  if (!s.cmComparar.Enabled) {
    const std::string* names[] = {&s.cmbModelo.Text, &s.cmbAct.Text};
    const std::string* kinds[] = {&s.cmbTipoBDMod.Text, &s.cmbTipoBDAct.Text};
    for (int i = 0; i < 2; ++i) {
      if (names[i]->empty())
        err << "brenik-compara: falta el nombre de la base de datos " << lados[i].name << ".\n";
      else if (*kinds[i] == "Access" && !ui::opensForReading(*names[i]))
        err << "brenik-compara: no se puede abrir el fichero '" << *names[i] << "' ("
            << lados[i].name << "): " << ui::whyNotReadable(*names[i]) << ".\n";
    }
    return kNoRealizada;
  }

  const std::optional<RunEnd> end = frm.compararPressed();
  int status = kNoRealizada;
  if (end == RunEnd::VersionDeclined)
    status = kDetenida;
  else if (end == RunEnd::Completed)
    status = s.txtDif.Text == kIdentityText                 ? kIdenticas
             : repairFailed(s.txtDif.Text, s.txtErr.Text) ? kReparacionFallida
                                                          : kDiferencias;

  if (status != kDetenida && !writeScript(o, script, err)) status = kNoRealizada;
  if (o.errores) {
    logFile << lineEnds(s.txtErr.Text, o.crlf);
    if (!logFile.flush()) {
      err << "brenik-compara: no se pudo escribir el fichero de errores '" << *o.errores
          << "'; el registro sigue aquí:\n";
      writeBlock(err, s.txtErr.Text, o.crlf);
      if (status != kDetenida) status = kNoRealizada;
    }
  } else if (!o.json) {
    writeBlock(err, s.txtErr.Text, o.crlf);
  }
  // What a failed run managed to write is shown too: repairs may already have been made. The
  // JSON document, which carries the exit status, is written whatever the end.
  if (o.json)
    out << json.text(status, s);
  else if (status != kDetenida)
    writeBlock(out, s.txtDif.Text, o.crlf);
  if (env.finished) env.finished(status);
  return status;
}

}  // namespace brenik::cli
