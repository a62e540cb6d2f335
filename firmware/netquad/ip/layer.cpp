#include "netquad/ip/layer.h"

namespace netquad {

void Ip4ForgetNextHops(Ip4IpLayer ip) {
  Ip4RtCacheClean(ip.own.default_routes);
  ip.sink.ForgetNextHops();
}

}  // namespace netquad
