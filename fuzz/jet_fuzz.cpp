// libFuzzer target: opens bytes as a Jet database, reads everything a comparison would and
// checks its structure.
// Every outcome but a brenik::Failure (crash, hang, leak, other exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/access/file/Database.h"
#include "platform/access/session/JetSession.h"
#include "util/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    brenik::jet::Database db =
        brenik::jet::Database::openBuffer(std::vector<std::uint8_t>(data, data + size), "fuzz");
    (void)db.header();
    for (const brenik::jet::CatalogObject& o : db.objects()) {
      if (!o.isTable()) continue;
      try {
        const brenik::jet::TableDef t = db.tableDef(o.tablePage());
        db.scan(t, [](const brenik::jet::Row&) { return true; });
      } catch (const brenik::Failure&) {
        // One damaged table does not stop the others from being read.
      }
    }
    (void)db.relationships();
  } catch (const brenik::Failure&) {
  }
  // The structure checker, which also runs before the first change to any file.
  try {
    brenik::jet::Database db =
        brenik::jet::Database::openBuffer(std::vector<std::uint8_t>(data, data + size), "fuzz");
    (void)brenik::jet::checkDatabase(db);
  } catch (const brenik::Failure&) {
  }
  // The same bytes through the catalog the comparison sees.
  try {
    auto session = brenik::access::openBuffer(std::vector<std::uint8_t>(data, data + size));
    for (const auto& t : session->tables()) {
      for (const auto& c : t->Columns()) (void)c->Property("Default");
      for (const auto& k : t->Keys()) (void)k->Columns().Count();
      if (t->Type != "TABLE") continue;
      auto cursor = session->open(t->Name, brenik::platform::Source::Table);
      std::vector<brenik::Value> row;
      while (cursor->fetch(row)) {
      }
    }
  } catch (const brenik::Failure&) {
  }
  return 0;
}
