#pragma once

#include <string>

namespace brenik::repair {

// An object name for a statement: in brackets, with "]" doubled, so that blanks, quotes or
// brackets in a name cannot change the statement.
std::string sqlName(const std::string& name);

}  // namespace brenik::repair
