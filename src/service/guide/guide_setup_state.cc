/*
 * Decides whether the first-run guide is offered, and switches it off. The show flag is read
 * first; only when it is "1" and setup is not "1" are the two shadow files compared. Finishing the
 * guide deletes that flag, so later calls stop at it and no longer open the files.
 */
#include "service/guide/guide_setup_state.h"

#include "platform/router_file.h"
#include "platform/strings.h"
#include "service/wifi/wifi_selector.h"
#include "uci/tree.h"
#include "utils/batch.h"

namespace service {
namespace {

// The first line that holds "root:" anywhere; empty when none does. It stays out of every log.
platform::Result<std::string> rootLine(std::string_view path) {
    auto text = platform::readRouterFile(path);
    if (!text) return platform::fail(text.error());
    for (std::string_view line : platform::split(*text, '\n')) {
        if (line.find("root:") != std::string_view::npos) return std::string(line);
    }
    return std::string();
}

bool guideShown() {
    (void)uci::LoadConfig("tarnvale", true);
    return uci::GetLast("tarnvale", "main", "show_guide") == "1";
}

}  // namespace

platform::Result<bool> checkNeedSetupFromShadow() {
    auto factory = rootLine("/rom/etc/shadow");
    if (!factory) return platform::fail(factory.error());
    auto current = rootLine("/etc/shadow");
    if (!current) return platform::fail(current.error());
    // The whole line is compared, so a change to any of its fields ends the match, not just a new
    // hash.
    return *factory == *current;
}

platform::Result<models::GuideNeedSetupResponse> GuideNeedSetup(const platform::Context&) {
    models::GuideNeedSetupInfo info;
    // guideShown() has to stand first: it loads tarnvale, which the setup lookup then reads. A
    // shadow file that cannot be read counts as "not needed".
    if (guideShown() && uci::GetLast("tarnvale", "main", "setup") != "1")
        info.Need = checkNeedSetupFromShadow().value_or(false);
    info.Wifi = checkHasWireless();
    return models::GuideNeedSetupResponse{.Result = info};
}

void GuideFinishSetup(const platform::Context& ctx) {
    // Tested first so that a router whose guide is already off runs no commit.
    if (guideShown()) (void)utils::BatchRun(ctx, {"uci -q del tarnvale.main.show_guide", "uci commit tarnvale"}, 0);
}

}  // namespace service
