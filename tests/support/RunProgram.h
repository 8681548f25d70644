#pragma once

// A program of ours run as a user runs it, from a shell, with no input.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brenik::test {

// One argument as the shell takes it whole.
inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not end by itself
  std::string out, err;
};

// Runs `program` with `args` (each already quoted); what it writes is kept in `dir`.
inline ProgramRun runProgram(const std::string& program, const std::string& args,
                             const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / "salida.txt", err = dir / "errores.txt";
  const int raw =
      std::system((shellQuoted(program) + " " + args + " >" + shellQuoted(out.string()) + " 2>" +
                   shellQuoted(err.string()) + " </dev/null")
                      .c_str());
  const auto contents = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(out), contents(err)};
}

}  // namespace brenik::test
