#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "platform/access/session/JetSession.h"
#include "support/ScriptedDialogs.h"

namespace brenik::test {

inline const std::filesystem::path kFolder = std::filesystem::path(BRENIK_FIXTURES) / "access";
inline const std::filesystem::path kAccdbFolder = std::filesystem::path(BRENIK_FIXTURES) / "accdb";

// Access files compared through the real provider, with the options a window shows once both
// kinds are Access.
class AccessRun : public ::testing::Test {
 protected:
  AccessRun() : frm(dialogs), db(providers), engine(frm, db) {
    dialogs.window = &frm;
    access::registerJetProvider(providers);
    frm.cmbTipoBDMod.Text = frm.cmbTipoBDAct.Text = "Access";
    frm.chkCambioNombre.Value = 0;
    frm.chkIdxSN.Value = 0;
    frm.chkIdxCeroSN.Value = 1;
    frm.chkIdxElim.Value = 1;
  }
  void SetUp() override {
    if (!std::filesystem::is_directory(kFolder)) GTEST_SKIP() << "no fixture folder at " << kFolder;
  }
  const std::string& run(const std::string& model, const std::string& target) {
    engine.comparaBBDD(model, target);
    return frm.txtDif.Text;
  }

  platform::Providers providers;
  ScriptedDialogs dialogs;
  ui::WindowState frm;
  Databases db;
  Engine engine;
};

}  // namespace brenik::test
