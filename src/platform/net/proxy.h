// The proxy an outbound request goes through, chosen as Go's net/http does
// from HTTP_PROXY, HTTPS_PROXY and NO_PROXY.
#pragma once

#include <string>
#include <string_view>

namespace platform::net {

// The parts of an absolute URL that pick a proxy, as Go's URL parser reads
// them: the scheme in lower case, the host without brackets or user, and the
// port (empty when the URL gives none).
struct UrlTarget {
    std::string scheme;
    std::string host;
    std::string port;
};
// Empty parts when `url` has no scheme ("host/x", "1.2.3.4:80").
UrlTarget urlTarget(std::string_view url);

struct ProxyConfig {
    std::string httpProxy;   // for http URLs
    std::string httpsProxy;  // for https URLs
    std::string noProxy;     // comma-separated hosts, domains, addresses and networks that go direct

    // Each of HTTP_PROXY, HTTPS_PROXY and NO_PROXY from its upper-case name,
    // or its lower-case one when that is unset or empty.
    static ProxyConfig fromEnvironment();

    // The proxy for `target` as a URL libcurl takes; empty to go direct: no
    // proxy for the scheme, an unusable proxy value, a loopback or "localhost"
    // host, or a host NO_PROXY names ("*", a host and its sub-domains,
    // ".domain" or "*.domain" for sub-domains only, an address, a network in
    // CIDR form; each optionally with ":port").
    std::string proxyFor(const UrlTarget& target) const;
};

}  // namespace platform::net
