#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Session.h"
#include "util/Notice.h"

namespace brenik::platform {

constexpr int adStateClosed = 0, adStateOpen = 1;
constexpr int adUseServer = 2, adUseClient = 3;
constexpr long adXactReadUncommitted = 256, adXactReadCommitted = 4096;
constexpr int adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3;
constexpr int adLockReadOnly = 1, adLockOptimistic = 3;
constexpr int adCmdTableDirect = 512;

// An OLE DB style connection text split into its attributes (names compared ignoring case).
class ConnectionText {
 public:
  explicit ConnectionText(const std::string& text);
  // The attribute's value, or the empty text.
  std::string get(const std::string& name) const;

 private:
  std::map<std::string, std::string> attributes_;  // upper-case name -> value
};

// What a provider gets to open a database.
struct OpenRequest {
  ConnectionText text;
  long isolationLevel;
  int cursorLocation;
  int timeoutSeconds;
  NoticeSink notice;
};

using ProviderFactory = std::function<std::shared_ptr<Session>(const OpenRequest&)>;

// The providers a connection may open, by the name the connection text gives.
class Providers {
 public:
  void add(const std::string& name, ProviderFactory factory);
  std::shared_ptr<Session> open(const OpenRequest& request) const;

 private:
  std::map<std::string, ProviderFactory> factories_;  // upper-case name
};

class Connection {
 public:
  explicit Connection(const Providers& providers) : providers_(&providers) {}

  std::string ConnectionString;
  long IsolationLevel = adXactReadCommitted;
  int CursorLocation = adUseServer;
  int ConnectionTimeout = 15;
  // Where the database says what the user should know of its own accord: the backup copy made
  // before the first change to an Access file, a change an interrupted run left half made that
  // the opening undid.
  NoticeSink Notice;
  // A dry run: the database opened refuses every change, and this gives the session the run
  // uses in its place (one that records the changes instead of making them).
  std::function<std::shared_ptr<Session>(std::shared_ptr<Session>)> DryRun;

  // Opens with `text`, or with ConnectionString when `text` is empty.
  void Open(const std::string& text = {}, const std::string& user = {},
            const std::string& password = {}, long options = -1);
  int State() const;
  void Close();
  void Execute(const std::string& sql);
  // A repair statement of this system, which the database may complete as it needs.
  void ExecuteRepair(const std::string& sql);

  // The open database; fails when the connection is closed. A reference: binding a catalog
  // anew to the session it already has copies nothing.
  const std::shared_ptr<Session>& session() const;

 private:
  const Providers* providers_;
  std::shared_ptr<Session> session_;
};

struct Field {
  std::string Name;
  Value value;
};

class Recordset {
 public:
  void Open(const std::string& source, const Connection& connection, int cursorType,
            int lockType, int options, const std::vector<Value>& params = {});
  bool Eof() const { return eof_; }  // ADO's EOF
  void MoveNext();
  int FieldCount() const { return static_cast<int>(names_.size()); }
  std::string FieldName(int i) const;
  // The value of a field of the current row; fails with no current row or no such field.
  const Value& Fields(const std::string& name) const;
  void Close();

 private:
  std::unique_ptr<Cursor> cursor_;
  std::vector<std::string> names_;
  std::vector<Value> row_;
  bool eof_ = true;
};

}  // namespace brenik::platform
