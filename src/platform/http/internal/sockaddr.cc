/*
 * Splits "host:port" text, turns the kernel's socket addresses into text, and words failed system
 * calls. The functions share no state.
 */
#include "platform/http/internal/sockaddr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>

#include "platform/fd.h"

namespace platform::http::internal {

Result<std::pair<std::string, std::string>> splitHostPort(std::string_view addr) {
    // The last colon separates the port, so an IPv6 host needs brackets: "::1:80" leaves the host
    // "::1", which still has a colon and is refused. The port is not checked and may be empty.
    size_t colon = addr.rfind(':');
    if (colon == std::string_view::npos) return fail(fmt::format("address {}: missing port in address", addr));
    std::string_view host = addr.substr(0, colon);
    if (host.starts_with('[')) {
        if (!host.ends_with(']')) return fail(fmt::format("address {}: missing ']' in address", addr));
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return fail(fmt::format("address {}: too many colons in address", addr));
    }
    return std::pair{std::string(host), std::string(addr.substr(colon + 1))};
}

std::string formatAddr(const sockaddr_storage& ss, socklen_t len) {
    if (ss.ss_family == AF_INET) {
        // By hand: the C library's inet_ntop goes through sprintf, a cost on every connection.
        const auto& in = reinterpret_cast<const sockaddr_in&>(ss);
        // The address is stored in network order, so its bytes in memory are the dotted parts from
        // left to right.
        const auto* b = reinterpret_cast<const unsigned char*>(&in.sin_addr);
        return fmt::format("{}.{}.{}.{}:{}", b[0], b[1], b[2], b[3], ntohs(in.sin_port));
    }
    if (ss.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(ss);
        char ip[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &in6.sin6_addr, ip, sizeof ip);
        return fmt::format("[{}]:{}", ip, ntohs(in6.sin6_port));
    }
    if (ss.ss_family == AF_UNIX) {
        const auto& un = reinterpret_cast<const sockaddr_un&>(ss);
        // len tells how much of sun_path was filled in. For an unnamed peer it ends before the
        // path, so n is 0. The bound also matters because a path that fills the field may have no
        // NUL.
        size_t n = len > offsetof(sockaddr_un, sun_path) ? len - offsetof(sockaddr_un, sun_path) : 0;
        std::string path(un.sun_path, strnlen(un.sun_path, n));
        return path.empty() ? "@" : path;
    }
    return {};
}

Error sysError(std::string_view call, int err) { return errorf("{}: {}", call, libcErrnoText(err)); }

}  // namespace platform::http::internal
