/*
 * Makes a connection and drops it again, to learn whether an endpoint answers; an empty Error
 * means it did. The two public functions only choose scheme, time limit and roots, and connectOnly
 * does the work on a handle from the platform's curl wrapper, calling libcurl through the
 * wrapper's function table. Failures carry the prefix "dial HOST:PORT: ", whether they come from
 * the context, the wrapper or libcurl.
 */
#include "service/checkers/checker_dial.h"

#include <fmt/format.h>

#include "platform/net/curl.h"

namespace service {
namespace {

// libcurl connects (and shakes hands for https) and stops there: nothing is sent.
platform::Error connectOnly(const platform::Context& ctx, std::string_view scheme, const utils::Endpoint& to,
                            std::chrono::milliseconds timeout, const std::string& caFile) {
    std::string where = fmt::format("{}:{}", to.host, to.port);
    if (ctx.done()) return platform::wrapPrefix("dial " + where + ": ", ctx.err());
    auto easy = platform::net::curl::Easy::open();
    if (!easy) return platform::wrapPrefix("dial " + where + ": ", easy.error());
    const platform::net::curl::Api& api = easy->api();
    CURL* c = easy->get();
    // A colon in the host means an IPv6 literal, which a URL needs in brackets: host "a:b" with
    // port 443 becomes "[a:b]:443". The error text keeps the plain form.
    bool literal6 = to.host.find(':') != std::string::npos;
    std::string url =
        fmt::format("{}://{}{}{}:{}/", scheme, literal6 ? "[" : "", to.host, literal6 ? "]" : "", to.port);
    char errbuf[CURL_ERROR_SIZE] = {};
    api.easy_setopt(c, CURLOPT_URL, url.c_str());
    api.easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) api.easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    // One limit covers name lookup, TCP connect and, for https, the handshake.
    if (timeout.count() > 0) api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Must come before easy_perform, which blocks until the attempt ends.
    easy->stopWhenDone(ctx);
    CURLcode rc = api.easy_perform(c);
    if (rc == CURLE_OK) return {};
    if (rc == CURLE_ABORTED_BY_CALLBACK) return platform::wrapPrefix("dial " + where + ": ", ctx.err());
    // The buffer starts zeroed, so an empty first byte means libcurl left no detail and its
    // general text for the code is used.
    return platform::Error(fmt::format("dial {}: {}", where, errbuf[0] ? errbuf : api.easy_strerror(rc)));
}

}  // namespace

platform::Error dialTCP(const platform::Context& ctx, const utils::Endpoint& to, std::chrono::milliseconds timeout) {
    return connectOnly(ctx, "http", to, timeout, {});
}

platform::Error dialTLS(const platform::Context& ctx, const utils::Endpoint& to, const Dialer& dialer) {
    return connectOnly(ctx, "https", to, dialer.connectTimeout, dialer.caFile);
}

}  // namespace service
