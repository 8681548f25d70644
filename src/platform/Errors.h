#pragma once

#include "util/Failure.h"

namespace brenik::platform {

// Failures of the object model itself, with the numbers ADO gives them.
Failure itemNotFound();
Failure objectClosed();
Failure objectOpen();
Failure noCurrentRecord();

}  // namespace brenik::platform
