/*
 * Answers the back end's address request and liveness check inside the namespace. The address
 * request is validated in full before any command runs, then becomes one batch of ip commands on
 * dheth1. A plain request leaves the address in place, while a network check tries the resolvers
 * and removes it again.
 */
#include "dhns/static_ip.h"

#include <fmt/format.h>

#include <bit>
#include <chrono>

#include "dhns/dhns_static.h"
#include "platform/go_quote.h"
#include "platform/http/fd_conn.h"
#include "platform/json/json.h"
#include "platform/net/ip.h"
#include "platform/quote.h"
#include "utils/batch.h"
#include "utils/settings.h"

namespace dhns {
namespace {

constexpr int kScriptLimitSeconds = 5;
constexpr auto kResolverDialTimeout = std::chrono::seconds(3);
constexpr std::string_view kDevice = "dheth1";

// The canonical text of an IPv4 address; nothing for anything else.
std::optional<std::string> ipv4Text(std::string_view text) {
    auto ip = platform::net::parseIP(text).to4();
    if (ip.empty()) return std::nullopt;
    return ip.string();
}

}  // namespace

std::optional<int> maskPrefix(std::string_view mask) {
    auto ip = platform::net::parseIP(mask);
    if (ip.empty()) return std::nullopt;
    auto v4 = ip.to4();
    if (v4.empty()) return 0;
    const auto& b = v4.bytes();
    uint32_t bits = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    int ones = std::countl_one(bits);
    // Every one bit must come before every zero bit.
    if (ones < 32 && (bits << ones) != 0) return 0;
    return ones;
}

void serveStaticIP(platform::http::ResponseWriter& w, platform::http::Request& r) {
    DhnsStatic req;
    platform::json::Decoder decoder(r.body());
    if (auto err = decoder.decode(req)) return platform::http::error(w, err.message(), 400);
    auto prefix = maskPrefix(req.Mask);
    if (!prefix) return platform::http::error(w, "invalid mask " + platform::goQuote(req.Mask), 400);
    auto ip = ipv4Text(req.IP);
    if (!ip) return platform::http::error(w, "invalid ipv4 address " + platform::goQuote(req.IP), 400);
    std::optional<std::string> gateway;
    if (!req.Gateway.empty()) {
        gateway = ipv4Text(req.Gateway);
        if (!gateway) return platform::http::error(w, "invalid ipv4 gateway " + platform::goQuote(req.Gateway), 400);
    }
    const std::string address = platform::shellQuote(fmt::format("{}/{}", *ip, *prefix));
    std::vector<std::string> commands{fmt::format("ip link set {} up", kDevice)};
    // A network check skips the flush, so addresses already on the device stay while the new one
    // is tried.
    if (!req.NetworkCheck) commands.push_back(fmt::format("ip addr flush dev {}", kDevice));
    commands.push_back(fmt::format("ip addr add {} dev {}", address, kDevice));
    // The route comes after the address, which makes the gateway reachable for the kernel.
    if (gateway) commands.push_back(fmt::format("ip route add default via {}", platform::shellQuote(*gateway)));
    if (auto err = utils::BatchRun(r.context(), commands, kScriptLimitSeconds))
        return platform::http::error(w, err.message(), 500);
    if (!req.NetworkCheck) {
        w.write("OK");
        return;
    }
    bool online = isNetworkOK();
    // "FAILED" is written before the address is removed and "OK" after; the result of the removal
    // does not change the answer.
    if (!online) w.write("FAILED");
    (void)utils::BatchRun(r.context(), {fmt::format("ip addr del {} dev {}", address, kDevice)}, kScriptLimitSeconds);
    if (online) w.write("OK");
}

void serveCheckAlive(platform::http::ResponseWriter& w, platform::http::Request&) { w.write("OK"); }

// One accepted TCP connection is enough and no query is sent. Resolvers are tried in turn for up
// to 3 s each, and an empty list gives false.
bool isNetworkOK() {
    for (const auto& resolver : utils::dnsResolvers()) {
        auto conn =
            platform::http::dialTCP(fmt::format("{}:{}", resolver.host, resolver.port),
                                    std::chrono::duration_cast<std::chrono::milliseconds>(kResolverDialTimeout));
        if (conn) return true;
    }
    return false;
}

}  // namespace dhns
