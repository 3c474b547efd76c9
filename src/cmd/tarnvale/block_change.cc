/*
 * Hands the event to service::SmartReloadDisks() and ends with an empty error, as no outcome of
 * that call is looked at here.
 */
#include "cmd/tarnvale/block_change.h"

#include "service/storage/smart_reload.h"

namespace cmd {

platform::flags::Command blockChangeCommand() {
    return {
        .name = "blockChange",
        .usage = "disk add or remove then reload",
        .action =
            [](const platform::flags::Context&) {
                service::SmartReloadDisks();
                return platform::Error();
            },
    };
}

}  // namespace cmd
