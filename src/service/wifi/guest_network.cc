/*
 * Builds the shell lines that set up the guest network, leaving out the parts the router already
 * has. Probes run at once while the list is built, but the setup lines are only returned, so each
 * probe sees the configuration as it was before any of them ran. The list is handed by value
 * through network, DHCP and firewall in turn, and each step appends its whole group or nothing.
 */
#include "service/wifi/guest_network.h"

#include <initializer_list>
#include <string_view>

#include "utils/batch.h"

namespace service {
namespace {

// Whether the probe ran and its answer begins with `expected`.
bool present(const platform::Context& ctx, const char* probe, std::string_view expected) {
    auto [out, err] = utils::BatchOutput(ctx, {probe}, 0);
    // Compares only the beginning, so a newline after the answer does no harm. A failed probe
    // counts as absent.
    return !err && out.starts_with(expected);
}

// One probe decides for the whole group: lines already in the list stay first, and the group
// follows in its written order.
std::vector<std::string> unlessPresent(const platform::Context& ctx, std::vector<std::string> lines, const char* probe,
                                       std::string_view expected, std::initializer_list<const char*> part) {
    if (!present(ctx, probe, expected)) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

}  // namespace

// The bridge name is the sign that the network part exists. Each section is deleted before it is
// set, so options left from an earlier form of it do not survive, and the commit comes before the
// restart so that the service starts from the new settings.
std::vector<std::string> guestNetworkCommand(const platform::Context& ctx, std::vector<std::string> lines) {
    lines = unlessPresent(ctx, std::move(lines), "uci -q get network.guest_dev.name", "br-guest",
                          {
                              "uci -q delete network.guest_dev",
                              R"(uci set network.guest_dev="device")",
                              R"(uci set network.guest_dev.type="bridge")",
                              R"(uci set network.guest_dev.name="br-guest")",
                              "uci -q delete network.guest",
                              R"(uci set network.guest="interface")",
                              R"(uci set network.guest.proto="static")",
                              R"(uci set network.guest.device="br-guest")",
                              R"(uci set network.guest.ipaddr="192.168.102.1/24")",
                              "uci commit network",
                              "service network restart",
                          });
    // The inner call runs first, which puts DHCP before the firewall. Both follow the network
    // lines because the pool and the zone refer to the interface "guest" made there.
    return enableGuestFirewallCommand(ctx, enableGuestDhcpCommand(ctx, std::move(lines)));
}

std::vector<std::string> enableGuestDhcpCommand(const platform::Context& ctx, std::vector<std::string> lines) {
    return unlessPresent(ctx, std::move(lines), "uci -q get dhcp.guest", "dhcp",
                         {
                             "uci -q delete dhcp.guest",
                             R"(uci set dhcp.guest="dhcp")",
                             R"(uci set dhcp.guest.interface="guest")",
                             R"(uci set dhcp.guest.start="100")",
                             R"(uci set dhcp.guest.limit="150")",
                             R"(uci set dhcp.guest.leasetime="1h")",
                             "uci commit dhcp",
                             "service dnsmasq restart",
                         });
}

// The zone rejects input to the router, so the two rules have to open port 53 for DNS and port 67
// for DHCP, or guests would get neither names nor addresses. The one forwarding made here leads
// from guest to wan. The probe looks at the zone alone: when it exists, the forwarding and the
// rules are not looked at or written again.
std::vector<std::string> enableGuestFirewallCommand(const platform::Context& ctx, std::vector<std::string> lines) {
    return unlessPresent(ctx, std::move(lines), "uci -q get firewall.guest", "zone",
                         {
                             "uci -q delete firewall.guest",
                             R"(uci set firewall.guest="zone")",
                             R"(uci set firewall.guest.name="guest")",
                             R"(uci set firewall.guest.network="guest")",
                             R"(uci set firewall.guest.input="REJECT")",
                             R"(uci set firewall.guest.output="ACCEPT")",
                             R"(uci set firewall.guest.forward="REJECT")",
                             "uci -q delete firewall.guest_wan",
                             R"(uci set firewall.guest_wan="forwarding")",
                             R"(uci set firewall.guest_wan.src="guest")",
                             R"(uci set firewall.guest_wan.dest="wan")",
                             "uci -q delete firewall.guest_dns",
                             R"(uci set firewall.guest_dns="rule")",
                             R"(uci set firewall.guest_dns.name="Allow-DNS-Guest")",
                             R"(uci set firewall.guest_dns.src="guest")",
                             R"(uci set firewall.guest_dns.dest_port="53")",
                             R"(uci set firewall.guest_dns.proto="tcp udp")",
                             R"(uci set firewall.guest_dns.target="ACCEPT")",
                             "uci -q delete firewall.guest_dhcp",
                             R"(uci set firewall.guest_dhcp="rule")",
                             R"(uci set firewall.guest_dhcp.name="Allow-DHCP-Guest")",
                             R"(uci set firewall.guest_dhcp.src="guest")",
                             R"(uci set firewall.guest_dhcp.dest_port="67")",
                             R"(uci set firewall.guest_dhcp.proto="udp")",
                             R"(uci set firewall.guest_dhcp.family="ipv4")",
                             R"(uci set firewall.guest_dhcp.target="ACCEPT")",
                             "uci commit firewall",
                             "service firewall restart",
                         });
}

}  // namespace service
