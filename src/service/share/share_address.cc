/*
 * Takes the IPv4 address out of the network status; a status without a result also gives an empty
 * string.
 */
#include "service/share/share_address.h"

#include "service/network/network_status.h"

namespace service {

platform::Result<std::string> shareAddress(const platform::Context& ctx) {
    auto status = NetworkStatus(ctx, nullptr, false);
    if (!status) return platform::fail(status.error());
    return status->Result ? status->Result->Ipv4addr : std::string();
}

}  // namespace service
