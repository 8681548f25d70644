#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenik::test {

// What a client sent in its login packet, decoded.
struct TdsLogin {
  int packetType = 0;           // 0x10 for a TDS 7 login, 0x02 for a TDS 4.2/5.0 one
  unsigned tdsVersion = 0;      // as the login states it: 0x74000004 for 7.4
  bool encryptedLogin = false;  // the login went inside TLS, unread
  std::string user, password, database, server, application;
};

// A SQL Server on a loopback port that speaks just enough TDS for a client's login, and
// ways of failing that a real network shows.
class TdsListener {
 public:
  enum class Mode {
    Login,    // pre-login answered (no encryption), the login decoded and refused with an error
    Silent,   // accepts and never answers
    Garbage,  // answers every packet with bytes that are not TDS
    Close,    // closes every connection at once
  };

  explicit TdsListener(Mode mode);
  ~TdsListener();
  TdsListener(const TdsListener&) = delete;
  TdsListener& operator=(const TdsListener&) = delete;

  int port() const { return port_; }
  std::vector<TdsLogin> logins() const;
  // The type of the first packet of every connection that sent one (silent and garbage modes).
  std::vector<int> firstPackets() const;

 private:
  void serve();
  void talk(int fd);
  // Reads what a kept connection sent; false when the client has gone.
  bool hear(int fd, bool first);

  Mode mode_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<TdsLogin> logins_;
  std::vector<int> firstPackets_;
  std::vector<std::pair<int, bool>> open_;  // connections kept open, and whether they spoke
  std::thread thread_;
};

}  // namespace brenik::test
