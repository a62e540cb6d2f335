// Getting the default address from the platform's DHCP service. The child lasts for one exchange, so a lease is never
// renewed.
#pragma once

#include "lib/base/result.h"

namespace netquad {

struct Ip4Config2Data;

// Begins an exchange, unless one has been begun or the service has its address. Without a DHCP service it fails with
// EFI_UNSUPPORTED, and begins when one appears if the policy is DHCP then.
Result<void> Ip4Cfg2StartAutoConfig(Ip4Config2Data& config);

// Begins anew. The address stays until there is another.
void Ip4Cfg2ReconfigureWork(Ip4Config2Data& config);

// Ends the exchange, if there is one.
Result<void> Ip4Cfg2DhcpDestroy(Ip4Config2Data& config);

}  // namespace netquad
