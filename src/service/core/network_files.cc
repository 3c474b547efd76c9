/*
 * Reads a whole file into a string, going on until the end instead of trusting the file size,
 * which /proc files report as 0. Error texts name the path as the caller gave it, not the one
 * under the system root.
 */
#include "service/core/network_files.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/fd.h"
#include "platform/sysroot.h"
#include "service/core/request_body.h"

namespace service {

platform::Result<std::string> readRouterFile(std::string_view path) {
    std::string real = platform::sysPath(path);
    platform::UniqueFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return platform::fail(platform::errorf("open {}: {}", path, platform::errnoText(errno)));
    platform::FdReader in(fd.get());
    std::string data;
    if (platform::Error e = readAll(in, data))
        return platform::fail(platform::wrapPrefix(fmt::format("read {}: ", path), e));
    return data;
}

}  // namespace service
