#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OdbcSandbox.h"
#include "connect/Backends.h"
#include "connect/Conexion.h"
#include "platform/Catalog.h"
#include "platform/Connection.h"
#include "support/ScriptedDialogs.h"

namespace brenik::test {

// The target side of the window set to SQL Server, with the program's real providers.
class SqlServerSide : public ::testing::Test {
 protected:
  SqlServerSide() : frm(dialogs), cn(providers) {
    OdbcSandbox::get();
    dialogs.window = &frm;
    frm.cmbTipoBDAct.Text = "SQL Server";
    registerBackends(providers);
  }

  // Opens a test database through the "Pruebas" data source, as a run opens the target.
  bool open(const std::string& path, const std::string& server = "Pruebas",
            const std::string& user = "", const std::string& password = "") {
    return abreConexion(frm, cn, path, kLadoActualizar, server, user, password);
  }

  const platform::Table& table(const std::string& name) {
    catalog.SetActiveConnection(cn);
    return catalog.Tables().Item(name);
  }

  platform::Providers providers;
  ScriptedDialogs dialogs;
  ui::WindowState frm;
  platform::Connection cn;
  platform::Catalog catalog;
};

}  // namespace brenik::test
