/*
 * Wraps POSIX descriptor calls so that callers see whole writes, tracked reads and errno as text.
 */
#include "platform/form/unique_fd.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform::form {

std::string errnoText(int err) {
    std::string text = std::strerror(err);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

Error UniqueFd::close() {
    // The descriptor is given up before closing, so a second call does nothing even if the first
    // failed.
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return Error(errnoText(errno));
    return {};
}

Error writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error(errnoText(errno));
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<size_t> FdReader::read(char* buf, size_t n) {
    for (;;) {
        // pread leaves the descriptor's own position alone, so offset_ alone says where the next
        // read begins.
        ssize_t got = ::pread(fd_, buf, n, offset_);
        if (got >= 0) {
            offset_ += got;
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) return fail(errnoText(errno));
    }
}

}  // namespace platform::form
