// A tiny blocking HTTP/1.1 server on 127.0.0.1 for client tests: one
// connection at a time, one request per connection, answered by a handler.
#pragma once

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct SeenRequest {
    std::string head;  // request line and header lines, as sent
    std::string body;
};

// A complete reply with a Content-Length.
inline std::string reply(int status, std::string_view body, std::string_view extraHeaders = "") {
    // Each header in extraHeaders must end in \r\n, because the text goes straight before the
    // blank line; the empty default leaves just that blank line.
    return fmt::format("HTTP/1.1 {} X\r\nContent-Length: {}\r\nConnection: close\r\n{}\r\n{}", status, body.size(),
                       extraHeaders, body);
}

class LoopbackServer {
public:
    // The raw reply to write, or nothing to hold the connection unanswered until the server stops.
    using Handler = std::function<std::optional<std::string>(const SeenRequest&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel picks a free one at bind and getsockname reads it
        // back into addr.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 8) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("loopback listen failed");
        port_ = ntohs(addr.sin_port);
        // Started last: serve() uses the listening socket, and the members declared after thread_
        // are already initialized once the constructor body runs.
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        {
            // Setting the flag under the mutex keeps serve() from missing the wake-up between
            // testing stopping_ and going to sleep.
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        // This releases a connection held without a reply; the shutdown that follows makes a
        // blocked accept4 fail, which ends serve().
        cv_.notify_all();
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }

    int port() const { return port_; }
    std::string hostPort() const { return fmt::format("127.0.0.1:{}", port_); }
    std::string url(std::string_view path) const { return fmt::format("http://{}{}", hostPort(), path); }

    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }

private:
    void serve() {
        for (;;) {
            int conn = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) return;
            timeval watchdog{5, 0};  // a client that stops sending fails the test instead of hanging it
            ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
            SeenRequest req = readRequest(conn);
            {
                // Recorded before the handler runs, so a client that has its reply finds the
                // request in seen().
                std::lock_guard lock(mu_);
                seen_.push_back(req);
            }
            // mu_ is free here, so the handler may call seen() itself.
            if (auto out = handler_(req)) {
                for (size_t sent = 0; sent < out->size();) {
                    // A send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a
                    // closed client into an error return instead of SIGPIPE.
                    ssize_t n = ::send(conn, out->data() + sent, out->size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
            } else {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [this] { return stopping_; });
            }
            ::close(conn);
        }
    }

    static SeenRequest readRequest(int conn) {
        std::string data;
        char buf[4096];
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            // A close, an error or the five-second time-out before the blank line yields what came
            // so far as the head, with no body.
            if (n <= 0) return {data, {}};
            data.append(buf, static_cast<size_t>(n));
        }
        SeenRequest req{data.substr(0, headEnd), data.substr(headEnd + 4)};
        size_t want = 0;
        // The position rests on the \r\n before each header line, so the request line is skipped
        // and a name begins two characters on. The 15 characters of the name are compared without
        // regard to case, and stoul skips the blank before the number.
        for (size_t at = req.head.find("\r\n"); at != std::string::npos; at = req.head.find("\r\n", at + 2)) {
            if (::strncasecmp(req.head.c_str() + at + 2, "Content-Length:", 15) == 0)
                want = std::stoul(req.head.substr(at + 2 + 15));
        }
        // Body bytes that came along with the head already count towards want.
        while (req.body.size() < want) {
            ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.body.append(buf, static_cast<size_t>(n));
        }
        return req;
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::vector<SeenRequest> seen_;
};

}  // namespace testnet
