/*
 * Asks LuCI whether a session token is valid by sending it as a cookie and following redirects by
 * hand. validateLuCISession splits the address, sends a request and, for each redirect, resolves
 * the Location against the current URL and splits the result again. The first URL's host is kept
 * throughout, to decide where the cookie may go.
 */
#include "filemanager/luci_session.h"

#include <algorithm>
#include <cctype>

#include "platform/net/http_client.h"

namespace filemanager {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string joinUrl(const UrlParts& u) { return u.scheme + "://" + u.authority + u.path; }

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

platform::Result<UrlParts> splitUrl(const std::string& url) {
    size_t sep = url.find("://");
    std::string scheme = lower(url.substr(0, sep == std::string::npos ? 0 : sep));
    // A URL without "://" has an empty scheme and is refused here, so `sep` is a real position
    // below.
    if (scheme != "http" && scheme != "https") {
        return platform::fail(fmt::format("unsupported protocol scheme \"{}\"", scheme));
    }
    std::string rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find('#'));
    size_t end = rest.find_first_of("/?");
    // For "user@Router:8080?x=1" after the scheme, the authority becomes "Router:8080", the host
    // "router" and the path "/?x=1".
    UrlParts u{scheme, rest.substr(0, end), "", end == std::string::npos ? "/" : rest.substr(end)};
    if (u.path.front() == '?') u.path.insert(0, "/");
    if (size_t at = u.authority.rfind('@'); at != std::string::npos) u.authority.erase(0, at + 1);
    std::string host = u.authority;
    if (host.starts_with('[')) {
        // "[::1]:80" has its bracket at 4, so three characters are taken: "::1".
        host = host.substr(1, host.find(']') - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return platform::fail("no Host in request URL");
    u.host = lower(host);
    return u;
}

std::string resolveLocation(const UrlParts& base, const std::string& location) {
    if (location.find("://") != std::string::npos && location.find("://") < location.find_first_of("/?#")) {
        return location;
    }
    if (location.starts_with("//")) return base.scheme + ":" + location;
    std::string origin = base.scheme + "://" + base.authority;
    if (location.starts_with('/')) return origin + location;
    // The query is cut off first, so that a slash inside it is not taken for the last one of the
    // path.
    std::string path = base.path.substr(0, base.path.find('?'));
    if (location.empty() || location.starts_with('#')) return joinUrl(base);
    if (location.starts_with('?')) return origin + path + location;
    // Replaces what follows the last slash: "admin" against "/cgi-bin/luci" gives
    // "/cgi-bin/admin".
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

platform::Result<bool> validateLuCISession(const platform::Context& ctx, const std::string& address,
                                           const std::string& token) {
    auto first = splitUrl(address);
    if (!first) return platform::fail(platform::wrapPrefix(fmt::format("parse \"{}\": ", address), first.error()));
    const platform::net::Client client;  // no time limit, no redirects of its own
    UrlParts at = *first;
    std::string method = "POST";
    for (int redirects = 0;; ++redirects) {
        platform::net::Request req{method, joinUrl(at), {}, "", 1};  // the body is not read: one byte ends it
        // Compared with the first host, not the previous one, so a redirect elsewhere loses the
        // cookie and one back regains it.
        if (at.host == first->host) req.headers.emplace_back("Cookie", "sysauth_http=" + token);
        auto reply = client.send(ctx, req);
        if (!reply) return platform::fail(reply.error());
        std::string location = reply->header("Location");
        // A redirect status without a Location cannot be followed and counts as final, hence as
        // not valid.
        if (!isRedirect(reply->status) || location.empty()) return reply->status == 200;
        // The tenth reply that is still a redirect ends the loop, so at most ten requests are
        // sent.
        if (redirects + 1 == kMaxRedirects) {
            return platform::fail(fmt::format("Post \"{}\": stopped after {} redirects", req.url, kMaxRedirects));
        }
        auto next = splitUrl(resolveLocation(at, location));
        if (!next) return platform::fail(platform::wrapPrefix(fmt::format("Post \"{}\": ", req.url), next.error()));
        // 307 and 308 keep the current method; once it is GET, nothing turns it back into POST.
        if (reply->status != 307 && reply->status != 308) method = "GET";
        at = *next;
    }
}

}  // namespace filemanager
