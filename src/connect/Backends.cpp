#include "connect/Backends.h"

#include "platform/access/session/JetSession.h"
#include "platform/sqlserver/Provider.h"

namespace brenik {

void registerBackends(platform::Providers& providers) {
  access::registerJetProvider(providers);
  sqlserver::addProvider(providers);
}

}  // namespace brenik
