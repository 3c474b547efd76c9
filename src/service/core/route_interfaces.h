// The logical interfaces that hold the default routes, from `network.interface dump`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// An interface that holds a default route; an empty ip means none was found.
struct DefaultInterface {
    std::string interfaceName;
    std::string deviceName;
    std::string ip;
    std::vector<std::string> dns;
    int mask = 0;
    std::string gateway;
    std::string proto;
    std::string l3Device;
    int64_t upTime = 0;  // seconds
};

struct DefaultInterfaces {
    DefaultInterface ipv4;
    DefaultInterface ipv6;
};

// The dump runs under `ctx`, so it ends with the caller.

// The IPv4 and the IPv6 default interface of the main routing table (254 or none given).
platform::Result<DefaultInterfaces> outboundInterfaces(const platform::Context& ctx);

// The interface of the first default route of either family, in any routing
// table; interface "wan" on device "eth0" when there is none.
platform::Result<DefaultInterface> outboundInterface(const platform::Context& ctx);

}  // namespace service
