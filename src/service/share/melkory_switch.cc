/*
 * Reports the state of the melkory service and switches it on, reading its uci options through one
 * helper that returns both output and error. melkoryState ignores the errors and falls back to a
 * default state, while NasServiceMelkoryEnable returns them to its caller.
 */
#include "service/share/melkory_switch.h"

#include <string>

#include "platform/strings.h"
#include "service/core/exists.h"
#include "utils/batch.h"

namespace service {
namespace {

// "uci get" of an option of the service's first section: the output as printed and the run's error.
std::pair<std::string, platform::Error> melkoryOption(const platform::Context& ctx, const std::string& option) {
    return utils::BatchOutput(ctx, {"uci get melkory.@melkory[0]." + option}, 0);
}

}  // namespace

models::NasServiceMelkoryInfo melkoryState(const platform::Context& ctx) {
    std::string preconfig = melkoryOption(ctx, "preconfig").first;
    // The length is that of the output as printed, with its line feed, so ten visible characters
    // and a line feed are just enough.
    if (preconfig.size() <= 10 || !Exists("/usr/sbin/melkory")) return {};
    return {.Enabel = true, .Port = platform::withoutLineFeeds(melkoryOption(ctx, "port").first)};
}

platform::Result<models::NasMelkoryEnableResponse> NasServiceMelkoryEnable(const platform::Context& ctx) {
    auto [enabled, err] = melkoryOption(ctx, "enabled");
    if (err) return platform::fail(err);
    // uci prints "1" with a line feed, which would never equal "1" untrimmed.
    if (platform::withoutLineFeeds(enabled) != "1") {
        err = utils::BatchRun(ctx,
                              {utils::kStopOnFailure, "uci set melkory.@melkory[0].enabled=1", "uci commit melkory",
                               "/etc/init.d/melkory restart"},
                              0);
        if (err) return platform::fail(err);
    }
    // Read in both cases, so a service that was already enabled also reports its port.
    auto [port, portErr] = melkoryOption(ctx, "port");
    if (portErr) return platform::fail(portErr);
    return models::NasMelkoryEnableResponse{.Result = models::NasMelkoryEnableResponseResult{platform::withoutLineFeeds(port)}};
}

}  // namespace service
