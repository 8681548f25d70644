#include "platform/sqlserver/Provider.h"

#include <algorithm>
#include <chrono>

#include "platform/sqlserver/ConnectionMap.h"
#include "platform/sqlserver/InstancePort.h"
#include "platform/sqlserver/OdbcSession.h"
#include "platform/sqlserver/Servers.h"

namespace brenik::sqlserver {

namespace {

std::unique_ptr<Link> connect(const platform::ConnectionText& text, int timeoutSeconds,
                              bool readUncommitted) {
  const auto start = std::chrono::steady_clock::now();
  // A named instance is looked up here so that the whole opening keeps to the time-out.
  const auto lookup = [&](const std::string& host, const std::string& instance) {
    const auto port = instancePort(host, instance, std::chrono::seconds(timeoutSeconds));
    if (!port)
      throw Failure(-2147467259L, "No se encontró la instancia '" + instance +
                                      "' en el servidor '" + host +
                                      "': el servicio SQL Server Browser no respondió.");
    return port;
  };
  const OdbcTarget target = mapConnection(text, readMachine(), lookup);
  const auto spent =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  const int left = std::max(1, timeoutSeconds - static_cast<int>(spent));
  return std::make_unique<Link>(LinkSettings{target.text, target.secret, left, readUncommitted});
}

}  // namespace

std::shared_ptr<platform::Session> openDatabase(const platform::OpenRequest& request) {
  return std::make_shared<OdbcSession>(
      connect(request.text, request.timeoutSeconds,
              request.isolationLevel == platform::adXactReadUncommitted),
      request.notice);
}

void addProvider(platform::Providers& providers) { providers.add("SQLNCLI", openDatabase); }

std::vector<std::string> listDatabases(const std::string& connectionText, int timeoutSeconds) {
  auto link = connect(platform::ConnectionText(connectionText), timeoutSeconds, false);
  std::vector<std::string> out;
  for (const auto& row : link->query("SELECT name FROM sys.databases ORDER BY name").rows)
    out.push_back(row.at(0).isNull() ? std::string() : row[0].text());
  return out;
}

}  // namespace brenik::sqlserver
