// The state of the LAN interface, from `network.interface.lan status`.
#pragma once

#include <string>

#include "platform/context.h"
#include "platform/error.h"
#include "service/core/ubus_interface.h"

namespace service {

struct ubusLanStatus {
    ubusNetworkInterface network;   // the decoded answer
    bool isDefaultGateway = false;  // the LAN's first route is a default route
    std::string lanAddr;            // first IPv4 address
    std::string nexthop;            // next hop of that default route
};

platform::Result<ubusLanStatus> ubusGetLanStatus(const platform::Context& ctx);

}  // namespace service
