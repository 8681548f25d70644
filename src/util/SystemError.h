#pragma once

#include <string>

namespace brenik {

// What an errno value means, in Spanish: the user never sees the system's English text.
std::string systemError(int error);

}  // namespace brenik
