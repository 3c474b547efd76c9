// Two connected ends of a unix stream socket pair, as the DHNS code sees its connections.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/http/fd_conn.h"

namespace dhnstest {

inline std::pair<std::unique_ptr<platform::http::FdConn>, std::unique_ptr<platform::http::FdConn>> connPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
    return {std::make_unique<platform::http::FdConn>(fds[0], "a"),
            std::make_unique<platform::http::FdConn>(fds[1], "b")};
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
