// Named instances: their port comes from the SQL Server Browser within the time-out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/sqlserver/InstancePort.h"

namespace brenik {
namespace {

// A browser on a local UDP port that answers one request with `answer`.
class FakeBrowser {
 public:
  explicit FakeBrowser(std::string answer) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, answer] {
      char request[512];
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      // The request names the instance: 0x04, the name, a zero byte.
      if (recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from),
                   &fromLength) <= 0 ||
          request[0] != 0x04)
        return;
      std::string reply = "\x05";
      reply += static_cast<char>(answer.size() & 0xff);
      reply += static_cast<char>(answer.size() >> 8);
      reply += answer;
      sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    });
  }
  ~FakeBrowser() {
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(InstancePort, AskedOfTheBrowser) {
  std::optional<int> port;
  {
    FakeBrowser browser(
        "ServerName;DB1;InstanceName;SQLEXPRESS;IsClustered;No;Version;"
        "15.0.2000.5;tcp;1533;;");
    port =
        sqlserver::instancePort("127.0.0.1", "sqlexpress", std::chrono::seconds(2), browser.port());
  }
  EXPECT_EQ(port, 1533);
}

TEST(InstancePort, AnswerAboutAnotherInstanceIsNotTaken) {
  FakeBrowser browser("ServerName;DB1;InstanceName;OTRA;IsClustered;No;tcp;1600;;");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sqlserver::instancePort("127.0.0.1", "SQLEXPRESS", std::chrono::milliseconds(300),
                                    browser.port()),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace brenik
