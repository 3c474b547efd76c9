// An HTTP/1.1 client over any connected stream: the dial function decides where a request goes
// (a unix socket, a reverse connection), whatever host the URL names.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/conn.h"
#include "platform/http/header.h"

namespace platform::http {

struct ClientRequest {
    std::string method = "GET";
    std::string url;  // "http://host/path?query"
    Header header;
    std::string body;
};

struct ClientResponse {
    int status = 0;
    Header header;
    std::string body;
};

struct ClientOptions {
    // Whole request, reply body included; zero means none.
    std::chrono::milliseconds timeout{0};
    // Idle connections kept for later requests.
    size_t maxIdle = 2;
};

class Client {
public:
    using Dialer = std::function<Result<ConnPtr>(const Context&)>;

    explicit Client(Dialer dial, ClientOptions options = {});

    // Errors read as Go's: `Get "http://x/": <cause>`.
    Result<ClientResponse> send(const Context& ctx, const ClientRequest& req);
    Result<ClientResponse> get(const Context& ctx, const std::string& url);
    Result<ClientResponse> post(const Context& ctx, const std::string& url, const std::string& contentType,
                                std::string body);

private:
    // One exchange on `conn`. `reusable`: it may carry another request; `nothingRead`: it failed
    // before any byte of a reply.
    Result<ClientResponse> exchange(const Context& ctx, Conn& conn, const std::string& head, const ClientRequest& req,
                                    bool& reusable, bool& nothingRead);
    ConnPtr takeIdle();
    void keepIdle(ConnPtr conn);

    Dialer dial_;
    ClientOptions options_;
    std::mutex mu_;
    std::vector<ConnPtr> idle_;
};

// A dialer that connects to the unix socket at `path`.
Client::Dialer unixDialer(std::string path);

}  // namespace platform::http
