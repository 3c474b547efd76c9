// tarnvale: the router's management back end. The first word names the sub-command; without
// one (or with a word that names none) the console menu opens.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/tarnvale/block_change.h"
#include "cmd/tarnvale/console.h"
#include "cmd/tarnvale/dhcp_valid.h"
#include "cmd/tarnvale/dhns_command.h"
#include "cmd/tarnvale/iface_event.h"
#include "cmd/tarnvale/lan_address.h"
#include "cmd/tarnvale/log.h"
#include "cmd/tarnvale/serve.h"
#include "cmd/tarnvale/transparent_gateway.h"
#include "cmd/tarnvale/uci_change.h"
#include "cmd/tarnvale/version.h"
#include "platform/flags/app.h"
#include "service/core/startup.h"

namespace {

platform::flags::App newApp() {
    return {
        .name = "tarnvale",
        .usage = "tarnvale for OrvaneOS.",
        .action = cmd::runConsole,
        .commands = {cmd::versionCommand(), cmd::serveCommand(), cmd::lanCommand(), cmd::showLanIpCommand(),
                     cmd::blockChangeCommand(), cmd::getTransparentGatewayCommand(),
                     cmd::setTransparentGatewayCommand(), cmd::uciChangeCommand(), cmd::ifaceEventCommand(),
                     cmd::dhcpValidCommand(), cmd::dhnsCommand()},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // The packages below this one start first.
    service::start();
    cmd::start();
    if (platform::Error err = platform::flags::run(newApp(), std::vector<std::string>(argv, argv + argc), std::cout))
        std::cout << "run command failed, err= " << err.message() << '\n';
    std::cout.flush();
    // Every ending is a normal one: failures were reported on standard output.
    return 0;
}
