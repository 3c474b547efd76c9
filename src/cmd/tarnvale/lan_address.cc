/*
 * Both commands are thin wrappers over the guide service: one sets the LAN address and mask, the
 * other reads the address back, and both print to standard output and end with an empty error.
 */
#include "cmd/tarnvale/lan_address.h"

#include <iostream>

#include "service/guide/guide_lan.h"

namespace cmd {

platform::flags::Command lanCommand() {
    return {
        .name = "lan",
        .usage = "Change the LAN ip",
        .flags = {platform::flags::StringFlag{.name = "ip", .usage = "set LAN ip, example: 192.168.100.1"},
                  platform::flags::StringFlag{
                      .name = "mask", .value = "255.255.255.0", .usage = "set LAN mask, example: 255.255.255.0"}},
        .action =
            [](const platform::flags::Context& c) {
                std::string ip = c.string("ip"), mask = c.string("mask");
                std::cout << "ip= " << ip << " mask= " << mask << std::endl;
                (void)service::LanSetting(platform::Context::background(), ip, mask, false);
                return platform::Error();
            },
    };
}

platform::flags::Command showLanIpCommand() {
    return {
        .name = "showLanIP",
        .usage = "Show the LAN ip",
        .action =
            [](const platform::flags::Context&) {
                auto lan = service::GuideGetLanSetting(platform::Context::background());
                // A failed read or an answer without a Result prints an empty address after the
                // label, as LanIp is touched only when both are there.
                std::cout << "lanIp= " << (lan && lan->Result ? lan->Result->LanIp : std::string()) << std::endl;
                return platform::Error();
            },
    };
}

}  // namespace cmd
