#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"
#include "support/ScriptedDialogs.h"

namespace brenik::test {

using memory::Builder;
using memory::Dialect;
namespace adType = platform::adType;

// A window, its databases and an engine over in-memory databases named "modelo" and
// "destino", both sides of kind "Access" unless a test says otherwise.
class RunFixture : public ::testing::Test {
 protected:
  RunFixture() : frm(dialogs), db(providers), engine(frm, db) {
    dialogs.window = &frm;
    frm.cmbTipoBDMod.Text = "Access";
    frm.cmbTipoBDAct.Text = "Access";
    server.serve(providers);
  }

  // Compares the two databases; returns the report.
  const std::string& run(std::shared_ptr<memory::Database> model,
                         std::shared_ptr<memory::Database> target) {
    server.add("modelo", model);
    server.add("destino", target);
    modelDb = std::move(model);
    targetDb = std::move(target);
    lastEnd = engine.comparaBBDD("modelo", "destino");
    return frm.txtDif.Text;
  }

  // The difference lines of one compared table, without its "Tabla:" line and the empty line
  // after them; the whole report in <> when it does not start with that table.
  std::string tableLines(const std::string& table, Builder model, Builder target) {
    const std::string report = run(model.build(), target.build());
    const std::string head = "Tabla: " + table + "\r\n";
    if (report.rfind(head, 0) != 0) return "<" + report + ">";
    return report.substr(head.size(), report.size() - head.size() - 2);
  }

  // Ticks or clears check boxes by control name.
  void set(std::initializer_list<std::pair<const char*, int>> values) {
    for (const auto& [name, value] : values) {
      auto* box = frm.checkBox(name);
      ASSERT_NE(box, nullptr) << name;
      box->Value = value;
    }
  }

  memory::Server server;
  platform::Providers providers;
  ScriptedDialogs dialogs;
  ui::WindowState frm;
  Databases db;
  Engine engine;
  std::shared_ptr<memory::Database> modelDb, targetDb;
  RunEnd lastEnd = RunEnd::Completed;
};

}  // namespace brenik::test
