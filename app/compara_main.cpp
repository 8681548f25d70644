#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/Compara.h"
#include "connect/Backends.h"

namespace {

std::optional<std::string> variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Reads a line from the terminal with echo off; nothing when standard input is no terminal.
std::optional<std::string> askSecret(const std::string& prompt) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return std::nullopt;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  std::cerr << prompt << std::flush;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string line;
  std::getline(std::cin, line);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::cerr << '\n';
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  brenik::platform::Providers providers;
  brenik::registerBackends(providers);
  // Freeing two large schemas at the end would only delay the exit: the process ends as soon
  // as everything is written.
  const auto finished = [](int status) {
    std::cout.flush();
    std::_Exit(status);
  };
  return brenik::cli::compara(args, providers, std::cout, std::cerr,
                              {variable, askSecret, finished});
}
