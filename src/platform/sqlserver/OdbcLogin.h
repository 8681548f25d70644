#pragma once

#include <memory>
#include <string>

#include "platform/sqlserver/Odbc.h"

namespace brenik::sqlserver {

// An environment and one connection handle on it, freed together. Shared, so that a login
// that outlives its time-out keeps them until the driver lets go.
struct Handles {
  Handles();
  ~Handles();
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  Environment env;
  void* dbc = nullptr;
};

// Logs in with the ODBC connection text, which is passed to the driver as UTF-16 so that
// names and passwords arrive as typed. Waits at most the login time-out and one second more:
// a driver that has not come back by then is left to finish on its own, and the login fails.
// On failure the handles are left as the driver left them.
void logIn(const std::shared_ptr<Handles>& handles, const std::string& connectionText,
           int timeoutSeconds, const std::string& secret);

// UTF-8 as the UTF-16 that ODBC's wide functions take; fails on text that is not UTF-8.
std::u16string wide(const std::string& utf8);

}  // namespace brenik::sqlserver
