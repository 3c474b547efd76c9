#include "service/core/lan_status.h"

#include "service/core/ubus.h"

namespace service {

platform::Result<ubusLanStatus> ubusGetLanStatus(const platform::Context& ctx) {
    ubusLanStatus st;
    if (platform::Error e = UbusCallWithObject(ctx, "network.interface.lan", "status", st.network))
        return platform::fail(e);
    if (!st.network.Ipv4.empty()) st.lanAddr = st.network.Ipv4.front().Address;
    // Only the first route says whether the router's own gateway sits on the LAN.
    if (!st.network.Route.empty() && isDefaultRoute4(st.network.Route.front())) {
        st.isDefaultGateway = true;
        st.nexthop = st.network.Route.front().Nexthop;
    }
    return st;
}

}  // namespace service
