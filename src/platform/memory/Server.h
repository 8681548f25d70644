#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Connection.h"
#include "platform/memory/Database.h"

namespace brenik::memory {

// The in-memory databases reachable through connection texts: by "Data Source" for the Jet
// provider and by "Database" for the SQL Server provider.
class Server {
 public:
  void add(const std::string& name, std::shared_ptr<Database> database);
  std::shared_ptr<Database> get(const std::string& name) const;

  // Makes the Jet and SQL Server provider names open these databases.
  void serve(platform::Providers& providers) const;

 private:
  std::map<std::string, std::shared_ptr<Database>> databases_;  // upper-case name
};

// A session on one in-memory database.
std::shared_ptr<platform::Session> openSession(std::shared_ptr<Database> database);

}  // namespace brenik::memory
