/*
 * Gathers the lease from the environment and sends it through postNotice() to the socket named by
 * the unix flag.
 */
#include "cmd/tarnvale/dhcp_valid.h"

#include <cstdlib>
#include <iostream>

#include "cmd/tarnvale/notice_post.h"
#include "models/dhns.h"

namespace cmd {
namespace {

// getenv() gives null for an unset name, from which no string may be built; unset and empty thus
// look the same.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

platform::flags::Command dhcpValidCommand() {
    return {
        .name = "dhcpValid",
        .usage = "Run to check dhcp",
        .flags = {unixFlag()},
        .action =
            [](const platform::flags::Context& c) {
                // Filled by position, so the order here has to follow the members of DhcpInfo.
                models::DhcpInfo lease{env("ip"), env("router"), env("subnet"), env("dns")};
                // The event script goes on whatever happened: the failure is printed, not returned.
                if (auto err = postNotice(c.string("unix"), "/api/dhns/dhcpValid/", lease))
                    std::cout << "dhcp err= " << err.message() << std::endl;
                return platform::Error();
            },
    };
}

}  // namespace cmd
