#include "connect/Backends.h"

#include "platform/access/JetSession.h"
#include "platform/sqlserver/Provider.h"

namespace brenik {

void registerBackends(platform::Providers& providers) {
  access::registerJetProvider(providers);
  sqlserver::addProvider(providers);
}

}  // namespace brenik
