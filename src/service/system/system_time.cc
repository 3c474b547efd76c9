/*
 * Reads the router's clock and uptime from a single ubus answer, so both belong to the same
 * moment, and formats them for display.
 */
#include "service/system/system_time.h"

#include <fmt/format.h>

#include <chrono>

#include "service/system/system_info_tree.h"
#include "utils/human.h"

namespace service {

std::string formatLocaltime(int64_t seconds) {
    using namespace std::chrono;
    sys_seconds t{duration<int64_t>(seconds)};
    // floor rounds towards the past, which keeps the rest between 0 and 24 hours even before 1970:
    // -1 gives 1969-12-31 23:59:59. For 90061 the day is 1970-01-02 and the rest 01:01:01.
    auto day = floor<days>(t);
    year_month_day date{day};
    hh_mm_ss clock{t - day};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

platform::Result<models::SystemTimeResponse> SystemTime(const platform::Context& ctx) {
    auto info = systemInfo(ctx);
    if (!info) return platform::fail(info.error());
    // The prefix is empty because the key sits at the top level of the answer.
    auto localtime = infoInteger(*info, "localtime", "");
    if (!localtime) return platform::fail(localtime.error());
    auto uptime = infoInteger(*info, "uptime", "");
    if (!uptime) return platform::fail(uptime.error());
    return models::SystemTimeResponse{.Result = models::SystemTimeResponseResult{
                                          .Localtime = formatLocaltime(*localtime),
                                          .Uptime = *uptime,
                                          .UptimeHuman = utils::SecondsToHuman(*uptime),
                                      }};
}

}  // namespace service
