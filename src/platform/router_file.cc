#include "platform/router_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fd.h"
#include "platform/path_error.h"
#include "platform/sysroot.h"

namespace platform {
namespace {

// Reads the file at `real`; errors name `shown`.
Result<std::string> readNamed(const std::string& real, std::string_view shown) {
    UniqueFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail(pathError("open", std::string(shown), errno));
    std::string text;
    struct stat st {};
    // /proc and /sys files report no size: the buffer then grows as they are read.
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size) + 1);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(pathError("read", std::string(shown), errno));
        if (n == 0) return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

Result<std::string> readRouterFile(std::string_view path) { return readNamed(sysPath(path), path); }

Result<std::string> readWholeFile(const std::string& path) { return readNamed(path, path); }

}  // namespace platform
