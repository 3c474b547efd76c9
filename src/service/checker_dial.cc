/*
 * Opens a test connection with libcurl and reports the outcome as an Error that is empty on
 * success. dialTCP and dialTLS both go through connectOnly and differ in the URL scheme: http
 * stops after the TCP connect, https after the handshake. The context can end an attempt before it
 * starts or, through the progress callback, while it runs. The connection goes with the handle
 * when connectOnly returns.
 */
#include "service/checker_dial.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

namespace service {
namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// A nonzero return makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which connectOnly turns
// into the context's own error.
int onProgress(void* ctx, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const platform::Context*>(ctx)->done() ? 1 : 0;
}

// libcurl connects (and shakes hands for https) and stops there: nothing is sent.
platform::Error connectOnly(const platform::Context& ctx, std::string_view scheme, const utils::Endpoint& to,
                            std::chrono::milliseconds timeout, const std::string& caFile) {
    std::string where = fmt::format("{}:{}", to.host, to.port);
    if (ctx.done()) return platform::wrapPrefix("dial " + where + ": ", ctx.err());
    // The static is initialised once even when several threads dial together, and it keeps the
    // outcome: after a failure each later call gets a null handle and the error below.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, EasyDeleter> easy(initialised ? curl_easy_init() : nullptr);
    if (!easy) return platform::Error("dial " + where + ": curl initialisation failed");
    CURL* c = easy.get();
    bool literal6 = to.host.find(':') != std::string::npos;
    std::string url =
        fmt::format("{}://{}{}{}:{}/", scheme, literal6 ? "[" : "", to.host, literal6 ? "]" : "", to.port);
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    // Keeps libcurl from using signals for its time-outs, which would not work well with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    if (timeout.count() > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Progress reports are off by default; without this line onProgress would not be called and a
    // cancelled context would go unnoticed until the connect ended.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ctx);
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return {};
    if (rc == CURLE_ABORTED_BY_CALLBACK) return platform::wrapPrefix("dial " + where + ": ", ctx.err());
    return platform::Error(fmt::format("dial {}: {}", where, errbuf[0] ? errbuf : curl_easy_strerror(rc)));
}

}  // namespace

platform::Error dialTCP(const platform::Context& ctx, const utils::Endpoint& to, std::chrono::milliseconds timeout) {
    return connectOnly(ctx, "http", to, timeout, {});
}

platform::Error dialTLS(const platform::Context& ctx, const utils::Endpoint& to, const Dialer& dialer) {
    return connectOnly(ctx, "https", to, dialer.connectTimeout, dialer.caFile);
}

}  // namespace service
