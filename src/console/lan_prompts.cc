/*
 * Asks for a LAN address and a mask, checks each as it is entered, and applies both in one call,
 * so nothing changes until both are valid.
 */
#include "console/lan_prompts.h"

#include "platform/context.h"
#include "platform/net/ip.h"
#include "service/guide/guide_lan.h"
#include "utils/ipv4.h"

namespace console {

platform::Error validateIp(std::string_view entry) {
    if (platform::net::parseIP(entry).to4().empty()) return platform::Error("IP Invalid");
    return {};
}

platform::Error validateMask(std::string_view entry) {
    auto mask = platform::net::parseIP(entry);
    if (mask.to4().empty() || !utils::IsValidIpv4Mask(mask)) return platform::Error("MASK Invalid");
    return {};
}

platform::Error promptIpModify(platform::term::Terminal& term) {
    auto ip = term.prompt("IP", validateIp);
    if (!ip) return ip.error();
    auto mask = term.prompt("MASK(eg. 255.255.255.0)", validateMask);
    if (!mask) return mask.error();
    platform::Error err = service::LanSetting(platform::Context::background(), *ip, *mask, false);
    term.out() << (err ? "FAILED" : "OK") << " ip= " << *ip << " mask= " << *mask << std::endl;
    // A failed change shows only as the printed FAILED; its message is dropped.
    return {};
}

}  // namespace console
