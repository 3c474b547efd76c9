// Conn over a socket descriptor, and the dialers that make one.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "platform/http/conn.h"

namespace platform::http {

class FdConn : public Conn {
public:
    // Takes ownership of `fd`.
    FdConn(int fd, std::string remoteAddr);
    ~FdConn() override;
    FdConn(const FdConn&) = delete;
    FdConn& operator=(const FdConn&) = delete;

    Result<size_t> read(char* buf, size_t n) override;
    Error write(std::string_view data) override;
    // sendfile(2), on TCP only. Unlike write() it raises SIGPIPE on a closed
    // connection, which the server ignores.
    Result<size_t> sendFile(int fd, int64_t offset, size_t n) override;
    void setReadDeadline(std::optional<SteadyClock::time_point> when) override { readDeadline_ = when; }
    void setWriteDeadline(std::optional<SteadyClock::time_point> when) override { writeDeadline_ = when; }
    Error closeWrite() override;
    void abort() override;
    void close() override;
    std::string remoteAddr() const override { return remote_; }
    int fd() const { return fd_; }

private:
    // Waits until `events` are ready or the deadline passes.
    Error waitReady(short events, const std::optional<SteadyClock::time_point>& deadline);
    Error waitUntil(short events, const std::optional<SteadyClock::time_point>& deadline);
    // Whether the socket is a TCP one; asked once.
    bool isTcp();

    int fd_;
    std::string remote_;
    std::optional<SteadyClock::time_point> readDeadline_;
    std::optional<SteadyClock::time_point> writeDeadline_;
    std::optional<bool> tcp_;
};

// A stream connection to the unix socket at `path`.
Result<std::unique_ptr<FdConn>> dialUnix(const std::string& path);
// A TCP connection to "host:port", given up after `timeout`.
Result<ConnPtr> dialTCP(const std::string& addr, std::chrono::milliseconds timeout);

}  // namespace platform::http
