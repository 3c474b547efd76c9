/*
 * Checks which proxy ProxyConfig picks for a URL and how it takes its settings from the
 * environment. The first test passes each URL through urlTarget to proxyFor, which gives a proxy
 * URL, or empty text for a direct connection. The second sets variables of the test process
 * itself, so it clears the six names before it starts and again once the config is read.
 */
#include "platform/net/proxy.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

using platform::net::ProxyConfig;
using platform::net::urlTarget;

TEST(Proxy, ChoiceFollowsGoRules) {
    struct Case {
        const char* url;
        ProxyConfig config;
        const char* want;  // empty: direct
    };
    // The two proxies differ in address and port, so the answer shows which one was picked.
    const ProxyConfig both{"10.0.0.9:3128", "https://10.0.0.8:8443", ""};
    auto except = [&](const char* noProxy) { return ProxyConfig{both.httpProxy, both.httpsProxy, noProxy}; };
    const Case cases[] = {
        // The proxy of the URL's own scheme; a bare address is an http proxy.
        {"http://files.example/a", both, "http://10.0.0.9:3128"},
        {"https://files.example/a", both, "https://10.0.0.8:8443"},
        {"HTTP://files.example/a", both, "http://10.0.0.9:3128"},
        {"https://files.example/a", {"10.0.0.9:3128", "", ""}, ""},
        {"http://files.example/a", {"proxy.lan:3128", "", ""}, "http://proxy.lan:3128"},
        {"http://files.example/a", {"socks5://u:p@proxy.lan:1080", "", ""}, "socks5h://u:p@proxy.lan:1080"},
        // Values that cannot be a proxy address count as none.
        {"http://files.example/a", {"http://proxy lan:1", "", ""}, ""},
        // Loopback and "localhost" always go direct.
        {"http://localhost:8080/a", both, ""},
        {"http://127.1.2.3/a", both, ""},
        {"http://[::1]:80/a", both, ""},
        {"http://user@127.0.0.1/a", both, ""},
        // NO_PROXY: "*", hosts with their sub-domains, ".domain" and "*.domain" for
        // sub-domains only, ports, addresses and networks, in any case with blanks.
        {"http://files.example/a", except("*"), ""},
        {"http://files.example/a", except(" other.example , FILES.example "), ""},
        {"http://dl.files.example/a", except("files.example"), ""},
        {"http://xfiles.example/a", except("files.example"), "http://10.0.0.9:3128"},
        {"http://files.example/a", except(".files.example"), "http://10.0.0.9:3128"},
        {"http://dl.files.example/a", except("*.files.example"), ""},
        {"http://files.example/a", except("files.example:8080"), "http://10.0.0.9:3128"},
        {"http://files.example:8080/a", except("files.example:8080"), ""},
        {"https://files.example/a", except("files.example:443"), ""},
        {"http://192.168.1.20/a", except("192.168.1.20"), ""},
        {"http://192.168.1.20:81/a", except("192.168.1.20:80"), "http://10.0.0.9:3128"},
        {"http://192.168.1.20/a", except("192.168.0.0/16"), ""},
        {"http://192.169.1.20/a", except("192.168.0.0/16"), "http://10.0.0.9:3128"},
        {"http://[fd00::5]/a", except("fd00::/8"), ""},
        {"http://[fd00::5]:80/a", except("[fd00::5]:80"), ""},
        {"http://[fd00::5]/a", except("fd00::6"), "http://10.0.0.9:3128"},
        // A network names addresses, never a host name that looks alike.
        {"http://192.168.1.20.example/a", except("192.168.0.0/16"), "http://10.0.0.9:3128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            fmt::format("{} via {}/{} except {}", c.url, c.config.httpProxy, c.config.httpsProxy, c.config.noProxy));
        EXPECT_EQ(c.config.proxyFor(urlTarget(c.url)), c.want);
    }
}

TEST(Proxy, EnvironmentNamesUpperCaseFirst) {
    const char* names[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"};
    auto clear = [&] {
        for (const char* n : names) ::unsetenv(n);
    };
    clear();
    ::setenv("http_proxy", "lower:1", 1);
    ::setenv("HTTPS_PROXY", "upper:2", 1);
    ::setenv("https_proxy", "lower:2", 1);
    ::setenv("NO_PROXY", "", 1);  // empty counts as unset
    ::setenv("no_proxy", "lower.example", 1);
    // http_proxy is read in lower case as its other form is unset, HTTPS_PROXY wins over
    // https_proxy, and the empty NO_PROXY gives way to no_proxy.
    ProxyConfig c = ProxyConfig::fromEnvironment();
    clear();
    // Compared after the variables are gone, so the config has to hold its own text.
    EXPECT_EQ(c.httpProxy, "lower:1");
    EXPECT_EQ(c.httpsProxy, "upper:2");
    EXPECT_EQ(c.noProxy, "lower.example");
}

}  // namespace
