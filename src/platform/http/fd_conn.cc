#include "platform/http/fd_conn.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/http/internal/acceptors.h"
#include "platform/http/internal/sockaddr.h"

namespace platform::http {

using internal::sysError;

FdConn::FdConn(int fd, std::string remoteAddr) : fd_(fd), remote_(std::move(remoteAddr)) {}

FdConn::~FdConn() { close(); }

namespace {

Error errTimeout() { return Error("i/o timeout"); }

// Once its deadline has passed an operation fails, even with data at hand, as in Go: a client
// that keeps sending cannot hold a reader past its time.
bool passed(const std::optional<SteadyClock::time_point>& deadline) {
    return deadline && SteadyClock::now() >= *deadline;
}

}  // namespace

Error FdConn::waitReady(short events, const std::optional<SteadyClock::time_point>& deadline) {
    internal::WaitNotice* notice = internal::tWaitNotice;
    if (!notice) return waitUntil(events, deadline);
    // A server thread says so before it waits, so its listener can start one in its place.
    pollfd p{fd_, events, 0};
    if (::poll(&p, 1, 0) > 0) return {};
    notice->waiting();
    Error result = waitUntil(events, deadline);
    notice->woken();
    return result;
}

Error FdConn::waitUntil(short events, const std::optional<SteadyClock::time_point>& deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
            if (left <= 0) return errTimeout();
            timeout = static_cast<int>(left);
        }
        pollfd p{fd_, events, 0};
        int n = ::poll(&p, 1, timeout);
        if (n > 0) return {};
        if (n < 0 && errno != EINTR) return sysError("poll", errno);
    }
}

Result<size_t> FdConn::read(char* buf, size_t n) {
    // Tried first: what has arrived costs no wait call.
    for (;;) {
        if (passed(readDeadline_)) return fail(wrapPrefix("read: ", errTimeout()));
        ssize_t got = ::recv(fd_, buf, n, MSG_DONTWAIT);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(sysError("read", errno));
        if (auto err = waitReady(POLLIN, readDeadline_)) return fail(wrapPrefix("read: ", err));
    }
}

Error FdConn::write(std::string_view data) {
    while (!data.empty()) {
        if (passed(writeDeadline_)) return wrapPrefix("write: ", errTimeout());
        ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return sysError("write", errno);
        if (auto err = waitReady(POLLOUT, writeDeadline_)) return wrapPrefix("write: ", err);
    }
    return {};
}

bool FdConn::isTcp() {
    if (!tcp_) {
        int proto = 0;
        socklen_t len = sizeof proto;
        tcp_ = ::getsockopt(fd_, SOL_SOCKET, SO_PROTOCOL, &proto, &len) == 0 && proto == IPPROTO_TCP;
    }
    return *tcp_;
}

Result<size_t> FdConn::sendFile(int fd, int64_t offset, size_t n) {
    // Over a unix socket the peer reads spliced file pages more slowly than
    // written bytes, which costs more than the saved copy: only TCP gains.
    if (!isTcp()) return fail(errNoSendFile());
    if (auto err = waitReady(POLLOUT, writeDeadline_)) return fail(wrapPrefix("sendfile: ", err));
    // Corked, the file goes out in full segments: with TCP_NODELAY on, the short
    // tail of each piece the kernel moves would be pushed out alone. Uncorking
    // sends the last one.
    int on = 1;
    int off = 0;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    off_t at = static_cast<off_t>(offset);
    ssize_t sent;
    do {
        sent = ::sendfile(fd_, fd, &at, n);
    } while (sent < 0 && errno == EINTR);
    int err = errno;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    if (sent >= 0) return static_cast<size_t>(sent);
    // The descriptor cannot be sent from (not a seekable file); nothing went out.
    if (err == EINVAL || err == ENOSYS || err == ESPIPE) return fail(errNoSendFile());
    return fail(sysError("sendfile", err));
}

Error FdConn::closeWrite() {
    if (::shutdown(fd_, SHUT_WR) != 0) return sysError("shutdown", errno);
    return {};
}

void FdConn::abort() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void FdConn::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<std::unique_ptr<FdConn>> dialUnix(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return fail(fmt::format("dial unix {}: invalid argument", path));
    std::memcpy(addr.sun_path, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(wrapPrefix(fmt::format("dial unix {}: ", path), sysError("socket", errno)));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int err = errno;
        ::close(fd);
        return fail(wrapPrefix(fmt::format("dial unix {}: ", path), sysError("connect", err)));
    }
    return std::make_unique<FdConn>(fd, path);
}

namespace {

// Connects `fd` within `timeout`; the socket is non-blocking only for the connect itself.
Error connectWithin(int fd, const addrinfo& ai, std::chrono::milliseconds timeout) {
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return sysError("connect", errno);
        pollfd p{fd, POLLOUT, 0};
        int n;
        do {
            n = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (n < 0 && errno == EINTR);
        if (n == 0) return Error("i/o timeout");
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        if (soErr != 0) return sysError("connect", soErr);
    }
    ::fcntl(fd, F_SETFL, flags);
    return {};
}

}  // namespace

Result<ConnPtr> dialTCP(const std::string& addr, std::chrono::milliseconds timeout) {
    std::string prefix = fmt::format("dial tcp {}: ", addr);
    auto hostPort = internal::splitHostPort(addr);
    if (!hostPort) return fail(wrapPrefix(prefix, hostPort.error()));
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(hostPort->first.empty() ? nullptr : hostPort->first.c_str(), hostPort->second.c_str(),
                           &hints, &list);
    if (rc != 0) return fail(prefix + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(list, freeaddrinfo);
    Error last("no address");
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            last = sysError("socket", errno);
            continue;
        }
        if (auto err = connectWithin(fd, *ai, timeout)) {
            ::close(fd);
            last = err;
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_storage ss{};
        std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
        return std::make_unique<FdConn>(fd, internal::formatAddr(ss, ai->ai_addrlen));
    }
    return fail(wrapPrefix(prefix, last));
}

}  // namespace platform::http
