/*
 * Reads and changes the gateway-router set-up by calling the service layer directly, not by
 * posting to the unix socket. The setter copies its flags into one request, makes a single call
 * and prints the outcome as text or JSON. The getter marshals what the service layer returns. A
 * script has to read the output to learn of a failed change.
 */
#include "cmd/tarnvale/transparent_gateway.h"

#include <iostream>
#include <map>

#include "platform/json/json.h"
#include "service/guide/guide_gateway_router.h"

namespace cmd {
namespace {

using platform::flags::BoolFlag;
using platform::flags::StringFlag;

template <class T>
void printJson(const T& value) {
    // A value that cannot be marshalled comes out as an empty line.
    auto text = platform::json::marshal(value);
    std::cout << (text ? *text : std::string()) << std::endl;
}

platform::Error setTransparentGateway(const platform::flags::Context& c) {
    models::GuideGatewayRouterRequest req;
    // No flag is checked here, and only the mask has a default of its own; the texts go into the
    // request as given.
    req.StaticLanIp = c.string("ip");
    req.SubnetMask = c.string("mask");
    req.Gateway = c.string("gateway");
    req.StaticDnsIp = c.string("dns");
    req.EnableDhcp = c.boolean("dhcp");
    req.EnableNat = c.boolean("nat");
    platform::Error err = service::SetTransparentGateway(platform::Context::background(), req);
    if (c.boolean("json")) {
        // A map writes its keys sorted: "message" before "result".
        std::map<std::string, std::string> reply{{"result", err ? "FAILED" : "OK"}};
        // The message key exists only after a failure, so a successful reply holds the result
        // alone.
        if (err) reply["message"] = err.message();
        printJson(reply);
    } else if (err) {
        std::cout << "FAILED, err= " << err.message() << std::endl;
    } else {
        std::cout << "OK" << std::endl;
    }
    // A failure has been printed by now and goes no further: the returned error is empty in both
    // cases.
    return {};
}

}  // namespace

platform::flags::Command getTransparentGatewayCommand() {
    return {
        .name = "get-transparent-gateway",
        .usage = "Get Transparent Gateway",
        .action =
            [](const platform::flags::Context&) {
                printJson(service::GuideGetTransparentGateway());
                return platform::Error();
            },
    };
}

platform::flags::Command setTransparentGatewayCommand() {
    return {
        .name = "set-transparent-gateway",
        .usage = "Setup Transparent Gateway",
        .flags = {StringFlag{.name = "ip", .usage = "set LAN ip, example: 192.168.50.2"},
                  StringFlag{.name = "mask", .value = "255.255.255.0", .usage = "set LAN mask, example: 255.255.255.0"},
                  StringFlag{.name = "gateway", .usage = "set Gateway, example: 192.168.50.1"},
                  StringFlag{.name = "dns", .usage = "set DNS, example: 192.168.50.1"},
                  BoolFlag{.name = "dhcp", .usage = "Enable DHCP or not"},
                  BoolFlag{.name = "nat", .usage = "Enable NAT or not"},
                  BoolFlag{.name = "json", .usage = "output json"}},
        .action = setTransparentGateway,
    };
}

}  // namespace cmd
