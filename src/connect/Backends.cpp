#include "connect/Backends.h"

namespace brenik {

void registerBackends(platform::Providers&) {}

}  // namespace brenik
