/*
 * Brings the network and firewall packages in line with a complete list of interfaces from the
 * request. NetworkInterfacePostConfig checks the list, deletes the interfaces it leaves out, then
 * runs a bridge, an interface and a zone script for each entry, and commits and applies both
 * packages once at the end. The script builders only return uci command lines, and run executes
 * them. They search section lists that were read before the first change.
 */
#include "service/network_interface_config.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>

#include "models/network_interface.h"
#include "platform/go_quote.h"
#include "platform/quote.h"
#include "service/exists.h"
#include "service/network_interfaces.h"
#include "service/request_body.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

using models::NetworkInterfaceConfig;
using platform::shellQuote;

// Extra ports the LAN bridge keeps when the system has them.
constexpr const char* kLanExtraPorts[] = {"dsm-ext", "pve-ext", "vm-ext"};

// An interface name becomes part of UCI paths and shell text.
platform::Error checkRequest(const models::NetworkInterfaceSetConfigRequest& req) {
    // Without entries every interface would be deleted and the router cut off.
    if (req.Configs.empty()) return platform::Error("no interface configured");
    // The whole name must match: "guest_2" passes, "wan-6" and an empty name do not. All entries
    // are checked before any script runs, so one bad name leaves the configuration untouched.
    static const RE2 kName("[A-Za-z0-9_]+");
    for (const auto& c : req.Configs) {
        if (!RE2::FullMatch(c.Name, kName))
            return platform::errorf("invalid interface name {}", platform::goQuote(c.Name));
    }
    return {};
}

// "uci OP 'PATH'[='VALUE']": the path is quoted as well, since section selectors hold brackets.
std::string uci(std::string_view op, std::string_view path) { return fmt::format("uci {} {}", op, shellQuote(path)); }
// Values such as the protocol and the device names come from the request and are not covered by
// the name check, so the quoting is what keeps the shell from interpreting them.
std::string uci(std::string_view op, std::string_view path, std::string_view value) {
    return fmt::format("uci {} {}={}", op, shellQuote(path), shellQuote(value));
}

// Read once per request and passed to the script builders for every entry.
struct Sections {
    std::vector<std::string> devices;  // network sections of type device
    std::vector<std::string> zones;    // firewall sections of type zone
};

Sections currentSections() {
    (void)uci::LoadConfig("network", true);
    (void)uci::LoadConfig("firewall", true);
    // A package without such sections gives an empty list, not an error.
    return {uci::GetSections("network", "device").value_or(std::vector<std::string>{}),
            uci::GetSections("firewall", "zone").value_or(std::vector<std::string>{})};
}

void run(const platform::Context& ctx, const std::vector<std::string>& script) {
    // An empty script is normal, for instance when nothing is to be deleted or the zone stays as
    // it is.
    if (!script.empty()) (void)utils::BatchRun(ctx, script, 0);
}

std::vector<std::string> bridgeScript(const NetworkInterfaceConfig& c, const std::string& bridge,
                                      const Sections& sections) {
    std::string found;
    for (const auto& s : sections.devices) {
        // The search goes on after a match, so the last of several devices with the same name is
        // used.
        if (uci::GetLast("network", s, "name") == bridge) found = s;
    }
    std::vector<std::string> script;
    // @device[-1] means the last device section, which is the one that "uci add" has just
    // appended. That command must therefore stay first in the script for a new bridge.
    std::string section = "network." + (found.empty() ? std::string("@device[-1]") : found);
    if (found.empty()) {
        script = {"uci add network device", "uci set network.@device[-1].type='bridge'",
                  uci("set", section + ".name", bridge)};
    } else {
        // add_list appends to what is there, so without this deletion ports dropped from the
        // request would stay in the bridge.
        script.push_back(uci("-q delete", section + ".ports"));
    }
    for (const auto& d : c.Devices) script.push_back(uci("add_list", section + ".ports", d));
    if (!found.empty() && c.Name == "lan") {
        for (const char* extra : kLanExtraPorts) {
            // Deleting the list above also removed these ports, so each one present on the system
            // is put back.
            if (Exists(fmt::format("/sys/class/net/{}", extra)))
                script.push_back(uci("add_list", section + ".ports", extra));
        }
    }
    return script;
}

std::vector<std::string> interfaceScript(const NetworkInterfaceConfig& c, const std::string& bridge) {
    std::string section = "network." + c.Name;
    // Setting the section to its type creates it when it is missing and keeps the other options of
    // an existing one.
    std::vector<std::string> script = {uci("set", section, "interface"), uci("set", section + ".proto", c.Proto)};
    if (!bridge.empty()) {
        // The interface names only the bridge; the member ports are listed in the bridge's device
        // section.
        script.push_back(uci("set", section + ".device", bridge));
        return script;
    }
    script.push_back(uci("-q delete", section + ".device"));
    // An entry without devices ends up with no device option. Two or more do not get here, since
    // the caller then passes a bridge.
    if (c.Devices.size() == 1) script.push_back(uci("set", section + ".device", c.Devices.front()));
    return script;
}

// A new interface joins the requested zone; one that already sits in a zone keeps it.
std::vector<std::string> zoneScript(const NetworkInterfaceConfig& c, const Sections& sections) {
    bool listed = false;
    std::string target;
    for (const auto& zone : sections.zones) {
        auto networks = uci::Get("firewall", zone, "network").value_or(std::vector<std::string>{});
        listed = listed || std::find(networks.begin(), networks.end(), c.Name) != networks.end();
        if (uci::GetLast("firewall", zone, "name") == c.FirewallType) target = zone;
    }
    // A zone name that matches no zone gives an empty script, and the interface is then left
    // without a zone.
    if (listed || target.empty()) return {};
    return {uci("add_list", "firewall." + target + ".network", c.Name)};
}

}  // namespace

platform::Error NetworkInterfacePostConfig(const platform::Context& ctx, platform::io::Reader& body) {
    models::NetworkInterfaceSetConfigRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    if (platform::Error e = checkRequest(req)) return e;
    Sections sections = currentSections();
    auto current = NetworkInterfaceGetConfig(ctx);
    if (!current) return current.error();

    std::vector<std::string> deletions;
    // With lan, wan and guest present and only lan and wan requested, just network.guest is
    // deleted. DHCPv6 interfaces are missing from this list, so leaving them out of the request
    // does not delete them.
    for (const auto& iface : current->Result->Interfaces.value_or(std::vector<models::NetworkInterfaceInfo>{})) {
        bool kept =
            std::any_of(req.Configs.begin(), req.Configs.end(), [&](const auto& c) { return c.Name == iface.Name; });
        if (!kept) deletions.push_back(uci("-q delete", "network." + iface.Name));
    }
    run(ctx, deletions);

    for (const auto& c : req.Configs) {
        std::string bridge;
        // Several devices need a bridge to serve one interface, and lan gets one whatever their
        // number. A wan on eth0 alone keeps an empty bridge name and is tied to eth0 directly,
        // while lan on eth1 alone becomes br-lan.
        if (c.Devices.size() > 1 || c.Name == "lan") {
            bridge = "br-" + c.Name;
            run(ctx, bridgeScript(c, bridge, sections));
        }
        run(ctx, interfaceScript(c, bridge));
        run(ctx, zoneScript(c, sections));
    }
    (void)utils::UciCommitAndApply(ctx, {"firewall", "network"});
    return {};
}

}  // namespace service
