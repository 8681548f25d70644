#include "TdsListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>

namespace brenik::test {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr auto kPatience = std::chrono::seconds(5);

unsigned le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8u); }

unsigned le32(const Bytes& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16u); }

// UCS-2 text as UTF-8.
std::string utf8(const Bytes& b, std::size_t at, std::size_t chars) {
  std::string out;
  for (std::size_t i = 0; i < chars; ++i) {
    const unsigned c = le16(b, at + 2 * i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void putUcs2(Bytes& b, const std::string& ascii) {
  for (char c : ascii) put16(b, static_cast<unsigned char>(c));
}

// One packet: the eight-byte header (big-endian length) and the payload.
Bytes packet(std::uint8_t type, const Bytes& payload) {
  const auto length = static_cast<unsigned>(payload.size() + 8);
  // Sized once: growing an eight-byte vector makes GCC's optimiser warn of a false overrun.
  Bytes out(length);
  const std::uint8_t header[] = {type, 0x01, static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length), 0, 0, 1, 0};
  std::copy(std::begin(header), std::end(header), out.begin());
  std::copy(payload.begin(), payload.end(), out.begin() + 8);
  return out;
}

bool wait(int fd, short events, const std::atomic<bool>& stop,
          std::chrono::steady_clock::time_point deadline) {
  while (!stop && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, events, 0};
    if (poll(&p, 1, 50) > 0) return true;
  }
  return false;
}

bool readExact(int fd, Bytes& out, std::size_t n, const std::atomic<bool>& stop) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  const std::size_t start = out.size();
  out.resize(start + n);
  std::size_t got = 0;
  while (got < n) {
    if (!wait(fd, POLLIN, stop, deadline)) return false;
    const ssize_t r = ::read(fd, out.data() + start + got, n - got);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// The payload of one message (its packets up to the one marked last) and its type.
std::optional<std::pair<int, Bytes>> readMessage(int fd, const std::atomic<bool>& stop) {
  Bytes payload;
  int type = 0;
  for (;;) {
    Bytes header;
    if (!readExact(fd, header, 8, stop)) return std::nullopt;
    type = header[0];
    const unsigned length = (header[2] << 8u) | header[3];
    if (length < 8 || !readExact(fd, payload, length - 8, stop)) return std::nullopt;
    if (header[1] & 0x01) return std::make_pair(type, payload);
  }
}

void send(int fd, const Bytes& b) {
  std::size_t sent = 0;
  while (sent < b.size()) {
    const ssize_t w = ::send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) return;
    sent += static_cast<std::size_t>(w);
  }
}

// The server's pre-login answer: version 15.0.2000, encryption not supported.
Bytes preloginAnswer() {
  Bytes p{0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 15, 0, 0x07, 0xD0, 0, 0, 0x02};
  return packet(0x04, p);
}

// A login refused as SQL Server refuses one: an error token, then DONE with its error flag.
Bytes loginRefused(const std::string& user) {
  const std::string text = "Login failed for user '" + user + "'.";
  Bytes error;
  put32(error, 18456);
  error.push_back(1);   // state
  error.push_back(14);  // class
  put16(error, static_cast<unsigned>(text.size()));
  putUcs2(error, text);
  error.push_back(0);  // server name
  error.push_back(0);  // procedure name
  put32(error, 1);     // line
  Bytes p{0xAA};
  put16(p, static_cast<unsigned>(error.size()));
  p.insert(p.end(), error.begin(), error.end());
  p.push_back(0xFD);
  put16(p, 0x0002);
  put16(p, 0);
  put32(p, 0);
  put32(p, 0);
  return packet(0x04, p);
}

// A password as TDS 7 hides it: each byte's halves swapped, then XOR 0xA5.
std::string revealPassword(const Bytes& b, std::size_t at, std::size_t chars) {
  Bytes plain(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 2 * chars));
  for (auto& x : plain) {
    x ^= 0xA5;
    x = static_cast<std::uint8_t>((x << 4) | (x >> 4));
  }
  return utf8(plain, 0, chars);
}

TdsLogin decodeLogin7(const Bytes& p) {
  TdsLogin l;
  l.packetType = 0x10;
  l.tdsVersion = le32(p, 4);
  const auto field = [&](std::size_t at) { return utf8(p, le16(p, at), le16(p, at + 2)); };
  l.user = field(40);
  l.password = revealPassword(p, le16(p, 44), le16(p, 46));
  l.application = field(48);
  l.server = field(52);
  l.database = field(68);
  return l;
}

}  // namespace

TdsListener::TdsListener(Mode mode) : mode_(mode) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listenFd_, 8);
  socklen_t length = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &length);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TdsListener::~TdsListener() {
  stop_ = true;
  thread_.join();
  for (const auto& c : open_)
    if (c.first >= 0) close(c.first);
  close(listenFd_);
}

std::vector<TdsLogin> TdsListener::logins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logins_;
}

std::vector<int> TdsListener::firstPackets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstPackets_;
}

void TdsListener::serve() {
  while (!stop_) {
    std::vector<pollfd> p{{listenFd_, POLLIN, 0}};
    for (const auto& c : open_) p.push_back({c.first, POLLIN, 0});
    if (poll(p.data(), p.size(), 50) <= 0) continue;
    for (std::size_t i = 1; i < p.size(); ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
      auto& c = open_[i - 1];
      if (!hear(c.first, !c.second)) {
        close(c.first);
        c.first = -1;  // poll passes over it
      }
      c.second = true;
    }
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    if (mode_ == Mode::Close) {
      close(fd);
      continue;
    }
    talk(fd);
  }
}

bool TdsListener::hear(int fd, bool first) {
  std::uint8_t buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got <= 0) return false;
  if (!first) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    firstPackets_.push_back(buffer[0]);
  }
  if (mode_ == Mode::Garbage) {
    const std::string junk = "HTTP/1.1 400 Bad Request\r\nContent-Length: 90000\r\n\r\n";
    send(fd, Bytes(junk.begin(), junk.end()));
  }
  return true;
}

void TdsListener::talk(int fd) {
  if (mode_ != Mode::Login) {
    open_.emplace_back(fd, false);
    return;
  }
  auto first = readMessage(fd, stop_);
  if (first && first->first == 0x12) {
    send(fd, preloginAnswer());
    first = readMessage(fd, stop_);
  }
  if (first) {
    TdsLogin login;
    const bool login7 = first->first == 0x10 && first->second.size() >= 94;
    if (login7) {
      login = decodeLogin7(first->second);
    } else {
      login.packetType = first->first;
      login.encryptedLogin = first->first == 0x17 || first->first == 0x16;
    }
    {
      // Kept before answering: the client may look as soon as it has the answer.
      std::lock_guard<std::mutex> lock(mutex_);
      logins_.push_back(login);
    }
    if (login7) send(fd, loginRefused(login.user));
  }
  // Let the client read the answer before the line goes.
  Bytes ignored;
  readExact(fd, ignored, 1, stop_);
  close(fd);
}

}  // namespace brenik::test
