#include "platform/net/proxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/net/ip.h"
#include "platform/strings.h"

namespace platform::net {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string envAny(const char* upper, const char* lowerName) {
    for (const char* name : {upper, lowerName}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

// The scheme of a URL as Go reads one, lower-cased: a letter, then letters,
// digits, "+", "-" and ".", before the first ":"; empty when there is none.
std::string schemeOf(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string_view scheme = url.substr(0, colon);
    bool ok = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return ok ? lower(scheme) : std::string();
}

// Host and port of "host:port", "[v6]:port", "host" or "[v6]".
std::pair<std::string_view, std::string_view> splitHostPort(std::string_view hostPort) {
    if (hostPort.starts_with('[')) {
        size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return {hostPort, {}};
        std::string_view rest = hostPort.substr(close + 1);
        return {hostPort.substr(1, close - 1), rest.starts_with(':') ? rest.substr(1) : std::string_view()};
    }
    size_t colon = hostPort.rfind(':');
    if (colon == std::string_view::npos) return {hostPort, {}};
    return {hostPort.substr(0, colon), hostPort.substr(colon + 1)};
}

// The authority of an absolute URL: between "//" and the path, query or fragment, user info dropped.
std::string_view authorityOf(std::string_view url) {
    size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view rest = url.substr(start + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = authority.rfind('@');
    return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A proxy value as a URL: with a scheme of http, https or socks5 as written,
// anything else ("127.0.0.1:3128", "proxy:3128") taken as an http address.
// Empty when it cannot be one, which counts as no proxy at all.
std::string proxyUrl(std::string_view value) {
    if (value.empty()) return {};
    std::string scheme = schemeOf(value);
    bool named = value.find("://") == scheme.size() && (scheme == "http" || scheme == "https" || scheme == "socks5");
    std::string url = named ? std::string(value) : "http://" + std::string(value);
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return {};
    auto [host, port] = splitHostPort(authorityOf(url));
    if (host.empty() || !allDigits(port)) return {};
    // Go's SOCKS5 dialer hands the host name to the proxy; libcurl does so for "socks5h".
    if (named && scheme == "socks5") return "socks5h" + url.substr(6);
    return url;
}

// An address/length network, or an empty IP when `text` is not one.
struct Network {
    IP ip;
    int bits = -1;
};

Network parseNetwork(std::string_view text) {
    size_t slash = text.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view len = text.substr(slash + 1);
    IP ip = parseIP(text.substr(0, slash));
    int bits = -1;
    auto [end, ec] = std::from_chars(len.data(), len.data() + len.size(), bits);
    if (ip.empty() || ec != std::errc() || end != len.data() + len.size() || len.empty() || bits < 0) return {};
    bool v4 = !ip.to4().empty() && text.substr(0, slash).find(':') == std::string_view::npos;
    if (bits > (v4 ? 32 : 128)) return {};
    return {ip, v4 ? bits + 96 : bits};
}

bool contains(const Network& net, const IP& ip) {
    const auto& a = net.ip.bytes();
    const auto& b = ip.bytes();
    for (int bit = 0; bit < net.bits; ++bit) {
        uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        if ((a[bit / 8] & mask) != (b[bit / 8] & mask)) return false;
    }
    return true;
}

bool isLoopback(const IP& ip) {
    IP v4 = ip.to4();
    if (!v4.empty()) return v4.bytes()[0] == 127;
    return ip == parseIP("::1");
}

// Whether one NO_PROXY entry (lower case, trimmed, not "*") sends host:port direct.
bool noProxyMatches(std::string_view entry, std::string_view host, const IP& ip, std::string_view port) {
    Network net = parseNetwork(entry);
    if (!net.ip.empty()) return !ip.empty() && contains(net, ip);
    std::string_view entryHost = entry, entryPort;
    // "host:port" and "[v6]:port"; a bare IPv6 address has more than one colon and no port.
    if (entry.starts_with('[') || std::count(entry.begin(), entry.end(), ':') == 1) {
        std::tie(entryHost, entryPort) = splitHostPort(entry);
        if (entryHost.empty()) return false;
    }
    if (IP entryIP = parseIP(entryHost); !entryIP.empty()) {
        return !ip.empty() && entryIP == ip && (entryPort.empty() || entryPort == port);
    }
    if (entryHost.empty()) return false;
    // "*.domain" is ".domain": sub-domains only; a plain "domain" matches itself too.
    if (entryHost.starts_with("*.")) entryHost.remove_prefix(1);
    bool matchHost = !entryHost.starts_with('.');
    std::string suffix = matchHost ? "." + std::string(entryHost) : std::string(entryHost);
    bool hit = host.ends_with(suffix) || (matchHost && host == entryHost);
    return hit && (entryPort.empty() || entryPort == port);
}

}  // namespace

UrlTarget urlTarget(std::string_view url) {
    UrlTarget t;
    t.scheme = schemeOf(url);
    if (t.scheme.empty()) return t;
    auto [host, port] = splitHostPort(authorityOf(url));
    t.host = host;
    t.port = port;
    return t;
}

ProxyConfig ProxyConfig::fromEnvironment() {
    return {envAny("HTTP_PROXY", "http_proxy"), envAny("HTTPS_PROXY", "https_proxy"), envAny("NO_PROXY", "no_proxy")};
}

std::string ProxyConfig::proxyFor(const UrlTarget& target) const {
    std::string proxy;
    if (target.scheme == "http") proxy = proxyUrl(httpProxy);
    if (target.scheme == "https") proxy = proxyUrl(httpsProxy);
    if (proxy.empty() || target.host == "localhost") return {};
    IP ip = parseIP(target.host);
    if (!ip.empty() && isLoopback(ip)) return {};
    std::string host = lower(trimBlanks(target.host));
    std::string port = !target.port.empty() ? target.port : target.scheme == "https" ? "443" : "80";
    for (std::string_view entry : split(noProxy, ',')) {
        std::string e = lower(trimBlanks(entry));
        if (e == "*") return {};
        if (!e.empty() && noProxyMatches(e, host, ip, port)) return {};
    }
    return proxy;
}

}  // namespace platform::net
