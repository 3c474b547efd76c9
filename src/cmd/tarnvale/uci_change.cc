/*
 * Tells the running service that the configuration has changed, by posting a notice with a fixed
 * action and no parameters.
 */
#include "cmd/tarnvale/uci_change.h"

#include "cmd/tarnvale/notice_post.h"

namespace cmd {

platform::flags::Command uciChangeCommand() {
    return {
        .name = "uciChange",
        .usage = "Run after uci change",
        .flags = {unixFlag()},
        .action = [](const platform::flags::Context& c) { return networkChange(c, "uciChange", std::nullopt); },
    };
}

}  // namespace cmd
