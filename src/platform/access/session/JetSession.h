#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Connection.h"
#include "platform/Session.h"

namespace brenik::access {

// An Access database, presented as the Jet provider presents its catalog. Field changes (new,
// dropped and altered fields, their properties) are written into the file, each one whole or
// not at all; other changes fail as read-only. `notice` hears what opening the file found (a
// change left half made and undone) and of the backup the first change makes.
std::shared_ptr<platform::Session> openFile(const std::string& path, NoticeSink notice = {});
std::shared_ptr<platform::Session> openBuffer(std::vector<std::uint8_t> bytes);

// Makes "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>" open the file.
void registerJetProvider(platform::Providers& providers);

}  // namespace brenik::access
