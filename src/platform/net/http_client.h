// Outbound HTTP and HTTPS on libcurl, bound to a Context. Only http and https
// are ever spoken, including on redirects.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/net/proxy.h"

namespace platform::net {

using Header = std::pair<std::string, std::string>;

struct Response;

// Takes a reply body as it arrives instead of keeping it in Response::body.
// An error returned by either call stops the transfer, and send() returns
// that error as it is.
struct BodySink {
    // The final reply's status and headers (redirects followed), once, before
    // its first body byte; for a reply without a body, once the reply ends.
    std::function<Error(const Response& head)> onHead;
    // The body in order, in pieces of at most `chunkBytes`.
    std::function<Error(std::string_view piece)> onBody;
    size_t chunkBytes = 32 << 10;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers;
    std::string body;
    // Keep at most this many bytes of the reply body and stop reading there; 0 keeps all.
    size_t maxBodyBytes = 0;
    // When set, the body goes there and maxBodyBytes does not apply.
    const BodySink* sink = nullptr;
};

struct Response {
    int status = 0;
    std::string reason;           // the status line's text after the code ("Not Found"); empty on HTTP/2
    std::vector<Header> headers;  // of the final reply, in the order received
    std::string body;
    bool truncated = false;  // the body went on past maxBodyBytes

    // The first value of header `name`, compared without case; empty when absent.
    std::string header(std::string_view name) const;
};

struct ClientOptions {
    std::chrono::milliseconds timeout{0};  // the whole request, 0 for none
    int maxRedirects = 0;                  // 0 returns a redirect as the reply
    std::string caFile;                    // PEM roots to trust instead of the system's; empty: the system's
    // As Go's default transport: the environment's proxies, read when the options are made.
    ProxyConfig proxy = ProxyConfig::fromEnvironment();
};

class Client {
public:
    explicit Client(ClientOptions options = {}) : options_(options) {}

    // Ends early, with the context's error as the cause, when `ctx` ends.
    // A status other than 2xx is a reply, not an error. A URL whose scheme is
    // not http or https fails before anything is sent, with the text
    // Get "URL": unsupported protocol scheme "SCHEME" (an empty one for "host/x").
    Result<Response> send(const Context& ctx, const Request& req) const;

private:
    ClientOptions options_;
};

}  // namespace platform::net
