#include "platform/http/internal/sockaddr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>

#include "platform/fd.h"

namespace platform::http::internal {

Result<std::pair<std::string, std::string>> splitHostPort(std::string_view addr) {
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
    char ip[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(ss);
        inet_ntop(AF_INET, &in.sin_addr, ip, sizeof ip);
        return fmt::format("{}:{}", ip, ntohs(in.sin_port));
    }
    if (ss.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(ss);
        inet_ntop(AF_INET6, &in6.sin6_addr, ip, sizeof ip);
        return fmt::format("[{}]:{}", ip, ntohs(in6.sin6_port));
    }
    if (ss.ss_family == AF_UNIX) {
        const auto& un = reinterpret_cast<const sockaddr_un&>(ss);
        size_t n = len > offsetof(sockaddr_un, sun_path) ? len - offsetof(sockaddr_un, sun_path) : 0;
        std::string path(un.sun_path, strnlen(un.sun_path, n));
        return path.empty() ? "@" : path;
    }
    return {};
}

Error sysError(std::string_view call, int err) { return errorf("{}: {}", call, libcErrnoText(err)); }

}  // namespace platform::http::internal
