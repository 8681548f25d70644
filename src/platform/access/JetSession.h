#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Connection.h"
#include "platform/Session.h"

namespace brenik::access {

// An Access database opened for reading, presented as the Jet provider presents its catalog.
// Every change fails: the file is never written.
std::shared_ptr<platform::Session> openFile(const std::string& path);
std::shared_ptr<platform::Session> openBuffer(std::vector<std::uint8_t> bytes);

// Makes "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>" open the file.
void registerJetProvider(platform::Providers& providers);

}  // namespace brenik::access
