/*
 * Creates a DhnsClient for the given socket and keeps it alive by never leaving the action.
 */
#include "cmd/tarnvale/dhns_command.h"

#include <unistd.h>

#include "cmd/tarnvale/notice_post.h"
#include "dhns/dhns_client.h"

namespace cmd {

platform::flags::Command dhnsCommand() {
    return {
        .name = "dhns",
        .usage = "Run dhcp client in another namespace",
        .flags = {unixFlag()},
        .action = [](const platform::flags::Context& c) -> platform::Error {
            dhns::DhnsClient client(c.string("unix"), logger::Plain());
            // pause() returns after a handled signal, so the loop waits again.
            for (;;) ::pause();
        },
    };
}

}  // namespace cmd
