#include "platform/net/http_client.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/net/curl.h"

namespace platform::net {
namespace {

// The request, as error texts name it: Get "http://host/path".
std::string describe(const Request& req) {
    std::string op = req.method;
    for (size_t i = 1; i < op.size(); ++i) op[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(op[i])));
    return fmt::format("{} \"{}\"", op, req.url);
}

bool isToken(std::string_view s) {
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f && kSeparators.find(c) == std::string_view::npos;
    });
}

// A method or header that could split the request head is refused before anything is sent.
Error checkHead(const Request& req) {
    if (!isToken(req.method)) return errorf("invalid method \"{}\"", req.method);
    for (const auto& [name, value] : req.headers) {
        if (!isToken(name)) return errorf("invalid header name \"{}\"", name);
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return errorf("invalid header value for \"{}\"", name);
    }
    return {};
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Transfer {
    size_t maxBody;
    const BodySink* sink;
    bool follow;  // redirects are followed
    Response response;
    bool headGiven = false;
    Error sinkError;  // why the sink stopped the transfer

    // The current reply is a redirect to follow: its body is dropped.
    bool redirecting() const { return follow && isRedirect(response.status) && !response.header("Location").empty(); }

    // Hands the head to the sink once; false when the sink refused it.
    bool giveHead() {
        if (headGiven) return true;
        headGiven = true;
        if (sink->onHead) sinkError = sink->onHead(response);
        return !sinkError;
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->redirecting()) return n;
    if (t->sink) {
        if (!t->giveHead()) return 0;  // a short count: curl stops with a write error
        if (t->sink->onBody) t->sinkError = t->sink->onBody(std::string_view(data, n));
        return t->sinkError ? 0 : n;
    }
    if (t->maxBody == 0) {
        t->response.body.append(data, n);
        return n;
    }
    size_t room = t->maxBody - t->response.body.size();
    t->response.body.append(data, std::min(n, room));
    if (n <= room) return n;
    t->response.truncated = true;
    return room;  // short count: curl stops reading
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();  // a new reply: after a redirect, a 100 or a proxy's CONNECT
        // "HTTP/1.1 404 Not Found": the code, then the reason (none on HTTP/2).
        size_t space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
        t->response.status = 0;
        for (size_t i = 0; i < rest.size() && i < 3 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
            t->response.status = t->response.status * 10 + (rest[i] - '0');
        t->response.reason = rest.size() > 4 ? std::string(rest.substr(4)) : std::string();
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
}

struct ListDeleter {
    const curl::Api* api;
    void operator()(curl_slist* l) const { api->slist_free_all(l); }
};

}  // namespace

std::string Response::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
    }
    return {};
}

Result<Response> Client::send(const Context& ctx, const Request& req) const {
    if (Error e = checkHead(req)) return fail(e);
    UrlTarget target = urlTarget(req.url);
    if (target.scheme != "http" && target.scheme != "https")
        return fail(fmt::format("{}: unsupported protocol scheme \"{}\"", describe(req), target.scheme));
    if (ctx.done()) return fail(wrapPrefix(describe(req) + ": ", ctx.err()));
    auto easy = curl::Easy::open();
    if (!easy) return fail(wrapPrefix(describe(req) + ": ", easy.error()));
    const curl::Api& api = easy->api();
    CURL* c = easy->get();

    Transfer t{req.maxBodyBytes, req.sink, options_.maxRedirects > 0, {}};
    char errbuf[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{&api});
    auto addHeader = [&](const std::string& line) { headers.reset(api.slist_append(headers.release(), line.c_str())); };
    bool hasContentType = false;
    for (const auto& [name, value] : req.headers) {
        addHeader(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends an empty value
        hasContentType = hasContentType || ::strcasecmp(name.c_str(), "Content-Type") == 0;
    }
    // curl would add these on its own for a body; send only what the caller asked for.
    if (!hasContentType) addHeader("Content-Type:");
    addHeader("Expect:");

    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (!options_.caFile.empty()) api.easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    if (req.sink) api.easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(req.sink->chunkBytes));
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    api.easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    api.easy_setopt(c, CURLOPT_HEADERDATA, &t);
    easy->stopWhenDone(ctx);

    // Redirects are followed here rather than by curl, so that each hop gets the
    // proxy its own address calls for, as Go's client picks one per request.
    const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
    std::string url = req.url;
    std::string method = req.method;
    bool withBody = true;
    for (int hops = 0;; ++hops) {
        api.easy_setopt(c, CURLOPT_URL, url.c_str());
        // The proxy is ours to choose: libcurl would read only some of the environment's names, its own way.
        std::string proxy = options_.proxy.proxyFor(urlTarget(url));
        api.easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        api.easy_setopt(c, CURLOPT_NOPROXY, "");
        if (options_.timeout.count() > 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, left.count())));
        }
        // curl says GET, HEAD (no body wanted) or POST (a body to send); any other word is named outright.
        api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
        const char* curlMethod = "GET";
        if (method == "HEAD") {
            api.easy_setopt(c, CURLOPT_NOBODY, 1L);
            curlMethod = "HEAD";
        } else if (withBody && (!req.body.empty() || method == "POST" || method == "PUT" || method == "PATCH")) {
            api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
            api.easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
            curlMethod = "POST";
        }
        api.easy_setopt(c, CURLOPT_CUSTOMREQUEST, method != curlMethod ? method.c_str() : nullptr);

        CURLcode rc = api.easy_perform(c);
        if (rc == CURLE_WRITE_ERROR && t.sinkError) return fail(t.sinkError);
        if (rc == CURLE_WRITE_ERROR && t.response.truncated) rc = CURLE_OK;
        if (rc == CURLE_ABORTED_BY_CALLBACK && ctx.done()) return fail(wrapPrefix(describe(req) + ": ", ctx.err()));
        if (rc != CURLE_OK)
            return fail(fmt::format("{}: {}", describe(req), errbuf[0] ? errbuf : api.easy_strerror(rc)));
        long status = 0;
        api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
        char* next = nullptr;
        api.easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
        if (!t.redirecting() || !next) break;
        if (hops == options_.maxRedirects)
            return fail(fmt::format("{}: stopped after {} redirects", describe(req), options_.maxRedirects));
        url = next;
        if (std::string scheme = urlTarget(url).scheme; scheme != "http" && scheme != "https")
            return fail(fmt::format("{}: unsupported protocol scheme \"{}\"", describe({method, url}), scheme));
        // As Go: 301, 302 and 303 go on as GET without the body; 307 and 308 repeat the request.
        if (status != 307 && status != 308 && method != "GET" && method != "HEAD") {
            method = "GET";
            withBody = false;
        }
        t.response = Response();
    }
    if (req.sink && !t.giveHead()) return fail(t.sinkError);
    return std::move(t.response);
}

}  // namespace platform::net
