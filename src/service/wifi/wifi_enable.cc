// Switching an interface on or off.
#include <fmt/format.h>

#include "service/core/startup.h"
#include "service/wifi/guest_network.h"
#include "service/wifi/wifi_request.h"
#include "service/wifi/wifi_selector.h"
#include "service/wifi/wifi_service.h"
#include "service/wifi/wifi_uci.h"
#include "utils/batch.h"
#include "utils/uci_section.h"

namespace service {

using namespace wifi;

namespace {

std::string joined(const std::vector<std::string>& lines) { return fmt::format("{}", fmt::join(lines, "\n")); }

// A guest interface switched on: the guest network first, then the section.
platform::Error enableGuest(const platform::Context& ctx, const BaseWifi& w, const WirelessEnableIfaceRequest& req) {
    // An empty list means there is nothing to run for the guest network, and the section follows
    // at once.
    auto setup = guestNetworkCommand(ctx, {});
    if (!setup.empty()) {
        // The marker is the last line of the batch, so finding it in the output shows that the
        // batch reached its end. Without it the guest interface is not switched on.
        setup.push_back("echo guest-network-ok");
        auto [out, err] = utils::BatchOutput(ctx, setup, 0);
        if (err) return err;
        if (out.find("guest-network-ok") == std::string::npos) return platform::Error("unexpected error");
    }
    // A missing section is created in full by the driver. An existing one only has its flag
    // cleared, so its SSID and key stay as edited.
    if (!sectionExists(req.IfaceName)) return w.EnableGuest(ctx, req);
    return utils::BatchRun(ctx, {setLine(req.IfaceName, "disabled", "0"), kCommitWireless, w.ReloadCommand()}, 0);
}

}  // namespace

// A missing section does not count as disabled; a caller for whom it means off must test for it as
// well.
bool disableOfWireless(std::string_view section) {
    return sectionExists(section) && positive(option(section, "disabled"));
}

platform::Error enableIface(const platform::Context& ctx, const WirelessEnableIfaceRequest& req,
                            const std::string& radio) {
    const bool radioOff = disableOfWireless(radio);
    const bool off = radioOff || disableOfWireless(req.IfaceName);
    // `off` equal to `Enable` means there is something to change. With the radio disabled, the
    // interface not, and Enable true, `off` is true and the script is built; with both on and
    // Enable true, Wi-Fi is only started again.
    if (off != req.Enable) {
        (void)utils::BatchRun(ctx, {"wifi"}, 0);
        return {};
    }
    std::vector<std::string> script;
    // An interface cannot come up on a disabled radio, so switching on clears that flag too.
    // Switching off leaves the radio alone, as the band's guest interface may use it.
    if (req.Enable && radioOff) script.push_back(setLine(radio, "disabled", "0"));
    script.push_back(setLine(req.IfaceName, "disabled", req.Enable ? "0" : "1"));
    script.push_back(kCommitWireless);
    script.push_back("wifi");
    log().Debugln("cmdList=\n", joined(script));
    return utils::BatchRun(ctx, script, 0);
}

platform::Error WirelessEnableIface(const platform::Context& ctx, platform::io::Reader& body) {
    WirelessEnableIfaceRequest req;
    if (platform::Error e = decode(req, body)) return e;
    auto d = selectedDriver();
    if (!d) return d.error();
    // The name becomes part of uci command lines, so it is checked before any use.
    if (!utils::isUciName(req.IfaceName)) return platform::Error("device not found");
    const BaseWifi& w = **d;
    if (!isGuestName(req.IfaceName)) {
        auto radio = option(req.IfaceName, "device");
        if (!radio || !utils::isUciName(*radio)) return platform::Error("device not found");
        return enableIface(ctx, req, *radio);
    }
    // Unlike a main interface, a guest one without a section counts as off, so that enabling it
    // goes on to create it.
    const bool off = disableOfWireless(req.IfaceName) || !sectionExists(req.IfaceName);
    if (off != req.Enable) {
        (void)utils::BatchRun(ctx, {w.ReloadCommand()}, 0);
        return {};
    }
    if (!req.Enable) {
        (void)utils::BatchRun(ctx, {setLine(req.IfaceName, "disabled", "1"), kCommitWireless, w.ReloadCommand()}, 0);
        return {};
    }
    return enableGuest(ctx, w, req);
}

}  // namespace service
