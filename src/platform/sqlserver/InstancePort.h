#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace brenik::sqlserver {

// The TCP port of a named instance ("host\instance"), asked of the SQL Server Browser on its
// host (UDP 1434) and waiting at most `timeout`; nullopt when nothing answers for that
// instance. FreeTDS would ask for 16 seconds whatever the login time-out.
std::optional<int> instancePort(const std::string& host, const std::string& instance,
                                std::chrono::milliseconds timeout, int browserPort = 1434);

}  // namespace brenik::sqlserver
