/*
 * Reads smartd's configuration back into the settings model. parseSmartConfig works on text alone
 * with one pattern per kind of line, so unknown lines are ignored and their order does not matter.
 * readSmartConfig supplies the file and whether the daemon runs.
 */
#include "service/storage/smart_config.h"

#include "platform/router_file.h"
#include "service/apps/app.h"
#include "service/core/exists.h"
#include "utils/match.h"

namespace service {
namespace {

// An unknown letter gives an empty type; the task itself is still listed.
std::string typeOf(const std::string& letter) {
    if (letter == "S") return "short";
    if (letter == "L") return "long";
    if (letter == "O") return "offline";
    if (letter == "C") return "conveyance";
    return {};
}

// ".." (or "." for the day of the week) means any.
std::string field(const std::string& written) {
    // A field of dots only becomes "*", while "03" is returned as written, with its zero.
    return written.find_first_not_of('.') == std::string::npos ? "*" : written;
}

// Expects digits only. The patterns below allow at most 18 of them, which fits int64_t without
// overflow.
int64_t number(const std::string& digits) {
    int64_t n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

models::SmartConfigResponseResult parseSmartConfig(std::string_view conf, bool running) {
    models::SmartConfigResponseResult out;
    out.Global.Enable = running;
    auto state = utils::matchStringOnce(conf, "# smartd state (true|false)");
    if (!state.empty()) out.Global.Enable = state[1] == "true";
    auto mode = utils::matchStringOnce(conf, "DEFAULT -n (\\w+)");
    if (!mode.empty()) out.Global.Powermode = mode[1];
    // "/dev/sda -W 2,0,45" gives TmpDiff 2 and TmpMax 45; the middle number is required but not
    // kept.
    for (const auto& m : utils::matchAllWithStr(conf, "(\\/dev\\/\\w+) -W (\\d{1,18}),\\d+,(\\d{1,18})")) {
        if (!out.Devices) out.Devices.emplace();
        out.Devices->push_back({.DevicePath = m[1], .TmpDiff = number(m[2]), .TmpMax = number(m[3])});
    }
    // "/dev/sda -a -s S/../01/./03" gives a short test in any month on day "01", any weekday, at
    // hour "03".
    for (const auto& m : utils::matchAllWithStr(
             conf, "(\\/dev\\/\\w+) -a -s (\\w)\\/([\\d.]{2})\\/([\\d.]{2})\\/([\\d.])\\/([\\d.]{2})")) {
        if (!out.Tasks) out.Tasks.emplace();
        out.Tasks->push_back({.DevicePath = m[1],
                              .Type = typeOf(m[2]),
                              .Month = field(m[3]),
                              .DayPerMonth = field(m[4]),
                              .DayPerWeek = field(m[5]),
                              .Hour = field(m[6])});
    }
    return out;
}

platform::Result<models::SmartConfigResponseResult> readSmartConfig(const platform::Context& ctx) {
    // Tested apart from the read so that a missing file gets its own message.
    if (!Exists(kSmartdConf)) return platform::fail("smartd.conf文件不存在");
    auto conf = platform::readRouterFile(kSmartdConf);
    if (!conf) return platform::fail(conf.error());
    return parseSmartConfig(*conf, CheckAppIsRunning(ctx, "smartd"));
}

platform::Result<models::SmartConfigResponse> SmartGetConfig(const platform::Context& ctx) {
    auto settings = readSmartConfig(ctx);
    if (!settings) return platform::fail(settings.error());
    return models::SmartConfigResponse{.Result = std::move(*settings)};
}

}  // namespace service
