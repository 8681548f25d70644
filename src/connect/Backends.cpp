#include "connect/Backends.h"

#include "platform/access/JetSession.h"

namespace brenik {

void registerBackends(platform::Providers& providers) { access::registerJetProvider(providers); }

}  // namespace brenik
