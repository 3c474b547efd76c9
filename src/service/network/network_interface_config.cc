#include "service/network/network_interface_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "models/network_interface.h"
#include "platform/exec/exec.h"
#include "platform/go_quote.h"
#include "platform/quote.h"
#include "service/core/exists.h"
#include "service/core/request_body.h"
#include "service/network/network_interfaces.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/trim.h"
#include "utils/uci_batch.h"
#include "utils/uci_section.h"

namespace service {
namespace {

using models::NetworkInterfaceConfig;
using platform::shellQuote;

// Extra ports the LAN bridge keeps when the system has them.
constexpr const char* kLanExtraPorts[] = {"dsm-ext", "pve-ext", "vm-ext"};
constexpr std::chrono::seconds kRevertTimeout{10};

// An interface name becomes part of UCI paths and shell text.
platform::Error checkRequest(const models::NetworkInterfaceSetConfigRequest& req) {
    // Without entries every interface would be deleted and the router cut off.
    if (req.Configs.empty()) return platform::Error("no interface configured");
    for (const auto& c : req.Configs) {
        if (!utils::isUciName(c.Name)) return platform::errorf("invalid interface name {}", platform::goQuote(c.Name));
    }
    return {};
}

// "uci OP 'PATH'[='VALUE']": the path is quoted as well, since section selectors hold brackets.
std::string uci(std::string_view op, std::string_view path) { return fmt::format("uci {} {}", op, shellQuote(path)); }
std::string uci(std::string_view op, std::string_view path, std::string_view value) {
    return fmt::format("uci {} {}={}", op, shellQuote(path), shellQuote(value));
}

struct Sections {
    std::vector<std::string> devices;  // network sections of type device
    std::vector<std::string> zones;    // firewall sections of type zone
};

Sections currentSections() {
    (void)uci::LoadConfig("network", true);
    (void)uci::LoadConfig("firewall", true);
    return {uci::GetSections("network", "device").value_or(std::vector<std::string>{}),
            uci::GetSections("firewall", "zone").value_or(std::vector<std::string>{})};
}

// One step of the rewrite. It failed when its shell did not run to the end, or when one of
// its commands complained on standard error, as uci does whenever it fails unless told to be
// quiet. The steps are quiet only where they delete what may be absent ("uci -q delete"):
// that fails in silence, and the entry is gone either way, so it is no failure.
platform::Error runStep(const platform::Context& ctx, std::string_view what, const std::vector<std::string>& script) {
    if (script.empty()) return {};
    auto [out, complaint, err] = utils::BatchOutErr(ctx, script, 0);
    complaint = std::string(utils::trimByte(complaint, '\n'));
    if (!complaint.empty()) return platform::errorf("{}: {}", what, complaint);
    const auto* exit = err.as<platform::exec::ExitError>();
    if (err && !(exit && exit->signal() == 0)) return platform::wrapPrefix(fmt::format("{}: ", what), err);
    return {};
}

// A failed rewrite leaves nothing staged behind, so that no later commit of these packages
// applies half of it. Runs even when the request has ended, for a bounded time.
platform::Error dropStaged(platform::Error failed) {
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), kRevertTimeout);
    platform::Error err = utils::BatchRun(ctx, {"uci revert network", "uci revert firewall"}, 0);
    cancel();
    if (err) return platform::errorf("{} (its staged changes stay: {})", failed.message(), err.message());
    return failed;
}

std::vector<std::string> bridgeScript(const NetworkInterfaceConfig& c, const std::string& bridge,
                                      const Sections& sections) {
    std::string found;
    for (const auto& s : sections.devices) {
        if (uci::GetLast("network", s, "name") == bridge) found = s;
    }
    std::vector<std::string> script;
    std::string section = "network." + (found.empty() ? std::string("@device[-1]") : found);
    if (found.empty()) {
        script = {"uci add network device", "uci set network.@device[-1].type='bridge'",
                  uci("set", section + ".name", bridge)};
    } else {
        script.push_back(uci("-q delete", section + ".ports"));
    }
    for (const auto& d : c.Devices) script.push_back(uci("add_list", section + ".ports", d));
    if (!found.empty() && c.Name == "lan") {
        for (const char* extra : kLanExtraPorts) {
            if (Exists(fmt::format("/sys/class/net/{}", extra)))
                script.push_back(uci("add_list", section + ".ports", extra));
        }
    }
    return script;
}

std::vector<std::string> interfaceScript(const NetworkInterfaceConfig& c, const std::string& bridge) {
    std::string section = "network." + c.Name;
    std::vector<std::string> script = {uci("set", section, "interface"), uci("set", section + ".proto", c.Proto)};
    if (!bridge.empty()) {
        script.push_back(uci("set", section + ".device", bridge));
        return script;
    }
    script.push_back(uci("-q delete", section + ".device"));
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
    for (const auto& iface : current->Result->Interfaces.value_or(std::vector<models::NetworkInterfaceInfo>{})) {
        bool kept =
            std::any_of(req.Configs.begin(), req.Configs.end(), [&](const auto& c) { return c.Name == iface.Name; });
        if (!kept) deletions.push_back(uci("-q delete", "network." + iface.Name));
    }
    if (platform::Error e = runStep(ctx, "delete interfaces", deletions)) return dropStaged(e);

    for (const auto& c : req.Configs) {
        std::string bridge;
        if (c.Devices.size() > 1 || c.Name == "lan") {
            bridge = "br-" + c.Name;
            if (platform::Error e = runStep(ctx, "bridge " + bridge, bridgeScript(c, bridge, sections)))
                return dropStaged(e);
        }
        if (platform::Error e = runStep(ctx, "interface " + c.Name, interfaceScript(c, bridge))) return dropStaged(e);
        if (platform::Error e = runStep(ctx, "zone of " + c.Name, zoneScript(c, sections))) return dropStaged(e);
    }
    if (platform::Error e = utils::UciCommitAndApply(ctx, {"firewall", "network"}))
        return dropStaged(platform::wrapPrefix("apply: ", e));
    return {};
}

}  // namespace service
