// Connections for the DHNS tests: socket pairs, and reading what a peer sent.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/http/fd_conn.h"
#include "support/eventually.h"

namespace dhnstest {

inline std::pair<std::unique_ptr<platform::http::FdConn>, std::unique_ptr<platform::http::FdConn>> connPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
    return {std::make_unique<platform::http::FdConn>(fds[0], "a"),
            std::make_unique<platform::http::FdConn>(fds[1], "b")};
}

// Up to and with the empty line that ends a head, or what came before the peer stopped.
inline std::string readHead(platform::http::Conn& conn) {
    std::string head;
    char c;
    conn.setReadDeadline(platform::SteadyClock::now() + testsupport::kEventually);
    while (!head.ends_with("\r\n\r\n")) {
        auto n = conn.read(&c, 1);
        if (!n || *n == 0) break;
        head += c;
    }
    return head;
}

// Everything the connection yields until it ends or fails.
inline std::string readRest(platform::http::Conn& conn) {
    std::string out;
    char buf[4096];
    for (;;) {
        auto n = conn.read(buf, sizeof buf);
        if (!n || *n == 0) return out;
        out.append(buf, *n);
    }
}

}  // namespace dhnstest
