/*
 * Asks the SQL Server Browser over UDP for the TCP port of one named instance. instancePort
 * resolves the host and sends a request code followed by the instance name and a NUL. It waits for
 * answers in slices of at most one second, resending before each slice, until an answer names the
 * instance with a tcp port or the deadline passes. portIn reads an answer's text as name/value
 * pairs. Socket closes the descriptor on every return path.
 */
#include "platform/sqlserver/InstancePort.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

constexpr unsigned char kInstanceRequest = 0x04;  // one instance, by name
constexpr unsigned char kResponse = 0x05;

// Owns one descriptor and closes it once, on destruction; it cannot be copied, so no second close
// is possible.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// "ServerName;S;InstanceName;I;IsClustered;No;Version;v;tcp;1433;;": the tcp port when the
// answer is about the instance asked for.
std::optional<int> portIn(const std::string& answer, const std::string& instance) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Only fields followed by ";" are kept, so "InstanceName;SQL1;tcp;1433;;" gives the fields
  // InstanceName, SQL1, tcp, 1433 and one empty field.
  for (auto at = answer.find(';'); at != std::string::npos; at = answer.find(';', from)) {
    parts.push_back(answer.substr(from, at - from));
    from = at + 1;
  }
  bool ours = false;
  std::optional<int> port;
  // Names sit at even positions and values after them. A later InstanceName or tcp pair overrides
  // an earlier one, and a tcp value that stoi cannot read clears the port.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (equalsIgnoreCase(parts[i], "InstanceName")) ours = equalsIgnoreCase(parts[i + 1], instance);
    if (equalsIgnoreCase(parts[i], "tcp") && !parts[i + 1].empty()) {
      try {
        port = std::stoi(parts[i + 1]);
      } catch (const std::exception&) {
        port.reset();
      }
    }
  }
  // An answer without a matching InstanceName gives nullopt even when it carries a port.
  return ours ? port : std::nullopt;
}

}  // namespace

std::optional<int> instancePort(const std::string& host, const std::string& instance,
                                std::chrono::milliseconds timeout, int browserPort) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // A host that cannot be resolved gives nullopt at once, without waiting for the time-out.
  if (getaddrinfo(host.c_str(), std::to_string(browserPort).c_str(), &hints, &found) != 0)
    return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  // Only the first resolved address is asked.
  Socket s(socket(found->ai_family, SOCK_DGRAM, 0));
  if (s.fd() < 0) return std::nullopt;

  std::string request(1, static_cast<char>(kInstanceRequest));
  request += instance;
  request += '\0';
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The browser may drop a request: ask again every second until the deadline.
    sendto(s.fd(), request.data(), request.size(), 0, found->ai_addr, found->ai_addrlen);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{s.fd(), POLLIN, 0};
    // Waits for the time left, capped at 1000 ms; a time-out or a poll error goes round again,
    // resending, and the deadline check then ends the loop.
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(s.fd(), buffer, sizeof buffer, 0);
    // An answer is 0x05, a 16-bit length, then the text.
    if (n > 3 && static_cast<unsigned char>(buffer[0]) == kResponse)
      if (auto port = portIn(std::string(buffer + 3, static_cast<std::size_t>(n - 3)), instance))
        return port;
  }
}

}  // namespace brenik::sqlserver
