#include "platform/Connection.h"

#include "platform/Errors.h"
#include "util/Text.h"

namespace brenik::platform {

namespace {

std::string trim(const std::string& s) { return std::string(trimmed(s, " \t")); }

}  // namespace

ConnectionText::ConnectionText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto eq = text.find('=', i);
    if (eq == std::string::npos) break;
    const std::string name = upper(trim(text.substr(i, eq - i)));
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
      // A quoted value may hold ';'; a doubled closing quote stands for itself.
      const char close = text[i] == '{' ? '}' : text[i];
      ++i;
      while (i < text.size()) {
        if (text[i] == close) {
          if (i + 1 < text.size() && text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      const auto semi = text.find(';', i);
      i = semi == std::string::npos ? text.size() : semi + 1;
    } else {
      const auto semi = text.find(';', i);
      const auto end = semi == std::string::npos ? text.size() : semi;
      value = trim(text.substr(i, end - i));
      i = end + 1;
    }
    if (!name.empty()) attributes_.emplace(name, value);
  }
}

std::string ConnectionText::get(const std::string& name) const {
  const auto it = attributes_.find(upper(name));
  return it == attributes_.end() ? std::string() : it->second;
}

void Providers::add(const std::string& name, ProviderFactory factory) {
  factories_[upper(name)] = std::move(factory);
}

std::shared_ptr<Session> Providers::open(const OpenRequest& request) const {
  const auto it = factories_.find(upper(request.text.get("Provider")));
  if (it == factories_.end())
    throw Failure(3706,
                  "No se encuentra el proveedor. Es posible que no esté instalado correctamente.");
  return it->second(request);
}

void Connection::Open(const std::string& text, const std::string&, const std::string&, long) {
  if (State() == adStateOpen) throw objectOpen();
  if (!text.empty()) ConnectionString = text;
  auto session = providers_->open(OpenRequest{ConnectionText(ConnectionString), IsolationLevel,
                                              CursorLocation, ConnectionTimeout, Notice});
  if (DryRun) {
    session->refuseChanges();
    session = DryRun(std::move(session));
  }
  session_ = std::move(session);
}

int Connection::State() const {
  return session_ && session_->isOpen() ? adStateOpen : adStateClosed;
}

void Connection::Close() {
  if (State() != adStateOpen) throw objectClosed();
  session_->close();
  session_.reset();
}

void Connection::Execute(const std::string& sql) { session()->execute(sql); }

void Connection::ExecuteRepair(const std::string& sql) { session()->executeRepair(sql); }

const std::shared_ptr<Session>& Connection::session() const {
  if (State() != adStateOpen) throw objectClosed();
  return session_;
}

void Recordset::Open(const std::string& source, const Connection& connection, int, int,
                     int options, const std::vector<Value>& params) {
  if (cursor_) throw objectOpen();
  // -1 is "unspecified", not a set of flags.
  const Source kind =
      options != -1 && (options & adCmdTableDirect) != 0 ? Source::Table : Source::Text;
  cursor_ = connection.session()->open(source, kind, params);
  names_ = cursor_->fieldNames();
  row_.clear();
  eof_ = !cursor_->fetch(row_);
}

void Recordset::MoveNext() {
  if (!cursor_ || eof_) throw noCurrentRecord();
  eof_ = !cursor_->fetch(row_);
}

std::string Recordset::FieldName(int i) const {
  if (i < 0 || i >= FieldCount()) throw itemNotFound();
  return names_[static_cast<std::size_t>(i)];
}

const Value& Recordset::Fields(const std::string& name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (equalsIgnoreCase(names_[i], name)) {
      if (!cursor_ || eof_) throw noCurrentRecord();
      return row_[i];
    }
  }
  throw itemNotFound();
}

void Recordset::Close() {
  if (!cursor_) throw objectClosed();
  cursor_.reset();
  names_.clear();
  row_.clear();
  eof_ = true;
}

}  // namespace brenik::platform
