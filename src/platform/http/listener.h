// Listening sockets for the server: TCP ("host:port", ":port" for every address) and unix paths.
#pragma once

#include <chrono>
#include <string>

#include "platform/http/fd_conn.h"

namespace platform::http {

class Listener {
public:
    Listener() = default;
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    ~Listener();

    // Go's net.Listen("tcp", addr): an empty host listens on every IPv4 and IPv6 address.
    static Result<Listener> tcp(const std::string& addr);
    static Result<Listener> unix(const std::string& path);

    // The next connection; blocks. Fails once the listener is shut down. Null when the time
    // given to setAcceptTimeout passed first.
    Result<std::unique_ptr<FdConn>> accept();
    // How long accept() waits at most (zero: without end); for every thread accepting, so set
    // it before they start.
    void setAcceptTimeout(std::chrono::milliseconds timeout);
    // Waits without a time-out until a connection is there to accept, or the listener is shut down.
    void waitPending();
    // The bound address ("127.0.0.1:41234", or the socket path).
    const std::string& addr() const { return addr_; }
    // Unblocks accept() on another thread. Thread-safe.
    void shutdown();
    void close();
    bool valid() const { return fd_ >= 0; }

private:
    Listener(int fd, std::string addr) : fd_(fd), addr_(std::move(addr)) {}
    int fd_ = -1;
    std::string addr_;
};

}  // namespace platform::http
