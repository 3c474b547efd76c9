/*
 * Collects the LAN's DHCP switch and gateway, the tags, the floating gateway and the speed limit
 * into one response. GetGlobalConfigs first asks for the LAN status, the one step whose failure
 * ends the request, then loads the packages the helpers read from, so those helpers must not run
 * earlier. Options that are missing turn into empty text, false or 0.
 */
#include "service/lan/global_configs.h"

#include <fmt/format.h>

#include "platform/strings.h"
#include "service/apps/app.h"
#include "service/core/lan_status.h"
#include "service/lan/dhcp_tags.h"
#include "uci/tree.h"
#include "utils/path_access.h"

namespace service {
namespace {

// A decimal option; anything else reads 0.
int64_t number(const std::optional<std::string>& text) {
    auto n = platform::atoi(text.value_or(""));
    return n ? *n : 0;
}

LANCtrlFloatGatewayModule floatGateway() {
    auto opt = [](const char* option) { return uci::GetLast("drifthost", "main", option); };
    LANCtrlFloatGatewayModule m{.Enabled = opt("enabled") == "1",
                                .Installed = CheckAppIsInstalled("drifthost"),
                                .Role = opt("role").value_or(""),
                                .SetIP = opt("set_ip").value_or("")};
    m.CheckIP = opt("check_ip").value_or("");
    // Only this role has a check URL stored by EnableFloatGateway, so the other one leaves both
    // fields at their defaults.
    if (m.Role == "main") {
        m.CheckUrl = opt("check_url").value_or("");
        m.CheckUrlTimeout = number(opt("check_url_timeout"));
    }
    return m;
}

LANCtrlSpeedLimitModule speedLimit() {
    // Addresses the first eqos section by position, so it needs no name.
    auto opt = [](const char* option) { return uci::GetLast("eqos", "@eqos[0]", option); };
    return LANCtrlSpeedLimitModule{
        .DownloadSpeed = number(opt("download")),
        .Enabled = opt("enabled") == "1",
        .Installed =
            utils::canAccessPath(fmt::format("/usr/lib/opkg/info/{}.control", "luci-app-eqos")),
        .UploadSpeed = number(opt("upload"))};
}

}  // namespace

std::vector<LANDhcpGatewaySel> gatewaySels(const std::string& gateway, const std::string& nexthop) {
    if (gateway.empty() || gateway == nexthop) {
        std::vector<LANDhcpGatewaySel> sels{{.Title = "myself"}};
        if (!nexthop.empty()) sels.push_back({.Gateway = nexthop, .Title = "parent"});
        return sels;
    }
    // The next hop is not offered here. "myself" has no address, as an empty gateway stands for
    // the router.
    return {{.Title = "myself"}, {.Gateway = gateway}};
}

platform::Result<LANCtrlGlobalConfigResponse> GetGlobalConfigs(const platform::Context& ctx) {
    auto lan = ubusGetLanStatus(ctx);
    if (!lan) return platform::fail(lan.error());
    // The load results are dropped, so a package that cannot be loaded does not end the request.
    for (const char* pkg : {"dhcp", "network", "drifthost", "firewall", "eqos"}) (void)uci::LoadConfig(pkg, true);
    DhcpOfLAN dhcp = getDhcpOfLAN(*lan);
    std::string gateway = dhcp.gateway == lan->lanAddr ? "" : dhcp.gateway;
    // The stored flag says the server is ignored, hence the negation.
    LANCtrlGlobalConfig config{.DhcpGlobal = LANDhcpGlobalConfig{.DhcpEnabled = !dhcp.ignored,
                                                                 .DhcpGateway = gateway,
                                                                 .GatewaySels = gatewaySels(gateway, lan->nexthop)},
                               .DhcpTags = std::move(dhcp.tags),
                               .FloatGateway = floatGateway(),
                               .SpeedLimit = speedLimit()};
    return LANCtrlGlobalConfigResponse{.Result = std::move(config)};
}

}  // namespace service
