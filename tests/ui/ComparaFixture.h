#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Compara.h"
#include "platform/memory/Server.h"
#include "ui/TempDir.h"

namespace brenik::test {

// brenik-compara over in-memory databases served under the paths of two empty files, as the
// Access sides are tested as files first.
class Compara : public ::testing::Test {
 protected:
  Compara() : modelo(dir.file("modelo.mdb")), destino(dir.file("destino.mdb")) {
    server.serve(providers);
  }

  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    cli::Environment env{[this](const std::string& name) -> std::optional<std::string> {
                           const auto it = variables.find(name);
                           if (it == variables.end()) return std::nullopt;
                           return it->second;
                         },
                         [this](const std::string& prompt) -> std::optional<std::string> {
                           prompts.push_back(prompt);
                           return terminal;
                         },
                         {}};
    return cli::compara(args, providers, out, err, env,
                        {[this](ui::ComboBox& c) {
                           c.Clear();
                           for (const auto& s : servers) c.AddItem(s);
                         },
                         {}});
  }

  int compare(std::shared_ptr<memory::Database> m, std::shared_ptr<memory::Database> t,
              std::vector<std::string> options = {}) {
    server.add(modelo, std::move(m));
    server.add(destino, t);
    targetDb = std::move(t);
    options.push_back(modelo);
    options.push_back(destino);
    return run(options);
  }

  TempDir dir;
  std::string modelo, destino;
  memory::Server server;
  platform::Providers providers;
  std::shared_ptr<memory::Database> targetDb;
  std::ostringstream out, err;
  std::map<std::string, std::string> variables;
  std::optional<std::string> terminal;  // what a terminal user types; none: no terminal
  std::vector<std::string> prompts;
  std::vector<std::string> servers;
};

}  // namespace brenik::test
