/*
 * Checks the words of the command line and passes them to networkChange(), whose error becomes the
 * command's own.
 */
#include "cmd/tarnvale/iface_event.h"

#include <algorithm>

#include "cmd/tarnvale/notice_post.h"
#include "lib/logger/plain_logger.h"

namespace cmd {
namespace {

constexpr std::string_view kName = "ifaceEvent";

platform::Error ifaceEvent(const platform::flags::Context& c) {
    const auto& all = c.wholeArgs();
    auto last = std::find(all.rbegin(), all.rend(), kName);
    // The distance from the back is the number of words after the name: "ifaceEvent ifup lan"
    // gives 2, and any other count is refused.
    if (last == all.rend() || last - all.rbegin() != 2) return platform::Error("error input");
    // base() points one past the found word, so the minus one puts the name itself in words[0].
    std::vector<std::string> words(last.base() - 1, all.end());
    logger::Plain().Printf("[{} {} {}]", words[0], words[1], words[2]);
    return networkChange(c, std::string(kName), std::vector<std::string>{words[1], words[2]});
}

}  // namespace

platform::flags::Command ifaceEventCommand() {
    return {
        .name = std::string(kName),
        .usage = "Run when interface changed",
        .flags = {unixFlag()},
        .action = ifaceEvent,
    };
}

}  // namespace cmd
