#pragma once

#include <cstdint>
#include <string>

#include "util/SystemError.h"  // systemError, for every failure of the disk

namespace brenik::jet {

// The Jet provider reports open and read failures with E_FAIL; the description says what.
constexpr long kJetFailure = -2147467259;
// A change the database refuses to keep its data sound, and a statement it cannot take.
constexpr long kJetIntegrity = -2147217873;
constexpr long kJetCommand = -2147217900;

// Said of a page number past the end of the file, wherever damage names one: the pages a change
// appends would land there, so such damage stands in the way of every change.
constexpr const char* kOutsideFile = "fuera del archivo";

// "página 812: definición de tabla dañada (detail)". `what` names the structure in Spanish.
[[noreturn]] void damaged(std::uint32_t page, const char* what, const std::string& detail = {});

// A failure that is not about one page (the file itself, a missing table).
[[noreturn]] void fail(const std::string& description);
[[noreturn]] void refuse(long number, const std::string& description);

}  // namespace brenik::jet
