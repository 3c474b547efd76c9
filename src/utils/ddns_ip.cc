/*
 * Asks an echo service over HTTP for the caller's address. GetDDNSIP takes the host from the
 * current settings and flattens every failure to an empty string; getDDNSIP2 keeps the reason.
 */
#include "utils/ddns_ip.h"

#include <fmt/format.h>

#include "platform/net/ip.h"
#include "utils/settings.h"
#include "utils/trim.h"

namespace utils {

std::string GetDDNSIP(const platform::net::Client& client) {
    auto ip = getDDNSIP2(client, fmt::format("http://{}/s", addressEchoHost()));
    return ip ? *ip : std::string();
}

platform::Result<std::string> getDDNSIP2(const platform::net::Client& client, const std::string& url) {
    platform::net::Request req;
    req.url = url;
    req.maxBodyBytes = 4096;
    auto res = client.send(platform::Context::background(), req);
    if (!res) return platform::fail(res.error());
    if (res->status != 200) return platform::fail("got ip failed");
    std::string text(trimByte(trimByte(res->body, ' '), '\n'));
    // A 200 reply can still be some other page, so the text must parse before it is returned.
    if (platform::net::parseIP(text).empty()) return platform::fail(fmt::format("ip parse failed:{}$", text));
    return text;
}

}  // namespace utils
