#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "util/Failure.h"
#include "util/Value.h"

namespace brenik::sqlserver {

// The rows of one result, read to the end: the server is free for the next statement at once
// (FreeTDS allows one active result per connection).
struct Rows {
  std::vector<std::string> names;
  std::vector<std::vector<Value>> rows;
};

// An ODBC environment handle; the driver manager's configuration is read through it.
class Environment {
 public:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  void* handle() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

class Link;
class OdbcStatement;
struct Handles;

// Rows handed out as they are asked for, so that opening a big table reads nothing ahead.
// A connection runs one result at a time: when another statement comes while rows are left,
// they are read into memory first.
class RowStream {
 public:
  ~RowStream();
  const std::vector<std::string>& names() const { return names_; }
  // The next row; false at the end.
  bool next(std::vector<Value>& row);

 private:
  friend class Link;
  RowStream(Link* link, std::unique_ptr<OdbcStatement> statement);
  void bufferRest();
  void abandon();
  void finish();

  Link* link_;
  std::unique_ptr<OdbcStatement> statement_;
  std::vector<std::string> names_;
  std::deque<std::vector<Value>> buffered_;
};

struct LinkSettings {
  std::string connectionText;  // ODBC attributes
  std::string secret;          // the password, kept out of every message
  int loginTimeoutSeconds = 5;
  bool readUncommitted = false;
};

// One open ODBC connection. Every failure is a Failure with the driver's native error number
// and message.
class Link {
 public:
  explicit Link(const LinkSettings& settings);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Runs a statement (or batch); any rows it returns are dropped.
  void run(const std::string& sql, const std::vector<Value>& params = {});
  Rows query(const std::string& sql, const std::vector<Value>& params = {});
  // A query whose rows are read as they are asked for.
  std::unique_ptr<RowStream> stream(const std::string& sql, const std::vector<Value>& params = {});
  // Runs the statements as one transaction: all or none.
  void runAll(const std::vector<std::string>& statements);
  void close();

  // Statements sent to the server so far.
  long roundTrips() const { return roundTrips_; }

 private:
  friend class OdbcStatement;
  OdbcStatement execute(const std::string& sql, const std::vector<Value>& params);
  [[noreturn]] void fail(short handleType, void* handle) const;

  std::shared_ptr<Handles> handles_;
  void* dbc_ = nullptr;
  bool connected_ = false;
  std::string secret_;
  long roundTrips_ = 0;
  RowStream* active_ = nullptr;  // the stream whose rows are still on the connection
  friend class RowStream;
};

// The failure of an ODBC call from its diagnostic records: the first message, and the first
// native error number that is not 0 (or the provider's generic failure number).
Failure diagnosticFailure(short handleType, void* handle, const std::string& secret);

}  // namespace brenik::sqlserver
