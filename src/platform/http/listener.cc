/*
 * Opens listening TCP and unix sockets and hands out the connections they accept. tcp() and unix()
 * take a descriptor through socket, bind and listen and give it to a Listener, which owns it until
 * it is closed or moved away; accept() passes each new socket to an FdConn. shutdown() wakes
 * blocked threads but keeps the descriptor, while close() frees it, so the accepting threads
 * should have finished before close() or the destructor runs.
 */
#include "platform/http/listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/http/internal/sockaddr.h"

namespace platform::http {

using internal::sysError;

// fd_ already holds -1 from its initializer, so the assignment finds nothing to close.
Listener::Listener(Listener&& other) noexcept { *this = std::move(other); }

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        // Without this the descriptor held so far would leak. The source is then left with -1, so
        // its destructor closes nothing.
        close();
        fd_ = std::exchange(other.fd_, -1);
        addr_ = std::move(other.addr_);
    }
    return *this;
}

Listener::~Listener() { close(); }

namespace {

// Asks the kernel rather than reusing the requested text, because port 0 lets the kernel pick a
// port and only this tells which.
std::string boundAddr(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    return internal::formatAddr(ss, len);
}

Result<int> bindTCP(const addrinfo& ai) {
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) return fail(sysError("socket", errno));
    int one = 1, zero = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Accepted sockets inherit it, which spares a call per connection.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Turned off so that a socket on the IPv6 wildcard address takes IPv4 clients too. The system
    // default can differ, and the option has to be set before bind.
    if (ai.ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (::bind(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        // Saved first, because close() may overwrite errno.
        int err = errno;
        ::close(fd);
        return fail(sysError("bind", err));
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        int err = errno;
        ::close(fd);
        return fail(sysError("listen", err));
    }
    return fd;
}

}  // namespace

Result<Listener> Listener::tcp(const std::string& addr) {
    std::string prefix = fmt::format("listen tcp {}: ", addr);
    auto hostPort = internal::splitHostPort(addr);
    if (!hostPort) return fail(wrapPrefix(prefix, hostPort.error()));
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    // A null host together with AI_PASSIVE makes getaddrinfo return the wildcard addresses.
    const char* host = hostPort->first.empty() ? nullptr : hostPort->first.c_str();
    int rc = ::getaddrinfo(host, hostPort->second.c_str(), &hints, &list);
    if (rc != 0) return fail(prefix + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(list, freeaddrinfo);
    // For every address prefer the dual-stack IPv6 socket, as Go does.
    if (!host) {
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET6) continue;
            // A failure is dropped here, for example on a host without IPv6: the loop below tries
            // the whole list again and keeps the error.
            if (auto fd = bindTCP(*ai)) return Listener(*fd, boundAddr(*fd));
        }
    }
    // Each failed address replaces this, so the caller sees the error of the last one tried.
    Error last("no address");
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        auto fd = bindTCP(*ai);
        if (fd) return Listener(*fd, boundAddr(*fd));
        last = fd.error();
    }
    return fail(wrapPrefix(prefix, last));
}

Result<Listener> Listener::unix(const std::string& path) {
    std::string prefix = fmt::format("listen unix {}: ", path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than the field, which leaves room for the NUL that the zeroed
    // struct supplies.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return fail(prefix + "bind: invalid argument");
    std::memcpy(addr.sun_path, path.data(), path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(wrapPrefix(prefix, sysError("socket", errno)));
    Error err;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = sysError("bind", errno);
    } else if (::listen(fd, SOMAXCONN) != 0) {
        err = sysError("listen", errno);
    }
    if (err) {
        ::close(fd);
        return fail(wrapPrefix(prefix, err));
    }
    return Listener(fd, path);
}

Result<std::unique_ptr<FdConn>> Listener::accept() {
    // Local to the call, so each accept() starts afresh: the waits run 5, 10, 20 and so on to 640
    // ms, then stay at 1000 ms.
    std::chrono::milliseconds backoff(0);
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
        // The new socket inherits the listener's receive time-out; it does not matter, as
        // FdConn never reads in a blocking call.
        if (fd >= 0) return std::make_unique<FdConn>(fd, internal::formatAddr(ss, len));
        // Neither means trouble with the listener: a signal interrupted the call, or a client gave
        // up while still queued.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return nullptr;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors or memory: wait and try again, as Go does.
            backoff = std::min(std::max(backoff * 2, std::chrono::milliseconds(5)), std::chrono::milliseconds(1000));
            std::this_thread::sleep_for(backoff);
            continue;
        }
        // A listener that was shut down ends up here, which is how an accepting loop learns to
        // stop.
        return fail(sysError("accept", errno));
    }
}

// Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
void Listener::setAcceptTimeout(std::chrono::milliseconds timeout) {
    // A blocking accept ends with EAGAIN once the socket's receive time-out passes.
    timeval tv{.tv_sec = static_cast<time_t>(timeout.count() / 1000),
               .tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void Listener::waitPending() {
    // The socket's receive time-out does not apply to poll, and -1 sets no limit. The result is
    // not examined; the next accept() tells a connection from a shutdown.
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

void Listener::shutdown() {
    // The descriptor stays open, so its number cannot be reused while another thread is still
    // accepting on it.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Listener::close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close(), such as the destructor's, do nothing instead of closing a descriptor
    // that has since reused the number.
    fd_ = -1;
}

}  // namespace platform::http
