/*
 * Reboots or powers off the router by running the matching system tool through a small batch of
 * shell lines.
 */
#include "service/system/system_power.h"

#include <fmt/format.h>

#include <string_view>

#include "utils/batch.h"

namespace service {
namespace {

// `tool` is a fixed word of ours, never outside input.
platform::Error runPowerTool(const platform::Context& ctx, std::string_view tool, std::string_view failure) {
    // The echo comes first, so its line is out before the tool starts to take the system down.
    // Only `err` decides the outcome.
    auto [out, errOut, err] = utils::BatchOutErr(ctx, {fmt::format("echo 'trigger {}'", tool), std::string(tool)}, 0);
    return err ? platform::wrapPrefix(failure, err) : platform::Error();
}

}  // namespace

platform::Error SystemReboot(const platform::Context& ctx) { return runPowerTool(ctx, "reboot", "重启失败"); }

platform::Error SystemPowerOff(const platform::Context& ctx) { return runPowerTool(ctx, "poweroff", "关机失败"); }

}  // namespace service
