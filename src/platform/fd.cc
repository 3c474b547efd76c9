/*
 * Turns failures of close, write and pread into Error values with a lower-case first letter, and
 * carries on with reads and writes that a signal interrupted. Reads use pread at a given offset,
 * so they leave the descriptor's own file position alone.
 */
#include "platform/fd.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

std::string libcErrnoText(int err) { return std::strerror(err); }

std::string errnoText(int err) {
    std::string text = libcErrnoText(err);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

Error UniqueFd::close() {
    // Gives up the number before closing, so the destructor cannot close it again even if this
    // fails.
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

Result<size_t> readAt(int fd, char* buf, size_t n, off_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, buf, n, offset);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return fail(errnoText(errno));
    }
}

Result<size_t> FdReader::read(char* buf, size_t n) {
    auto got = readAt(fd_, buf, n, offset_);
    // A failed read leaves the offset where it was.
    if (got) offset_ += static_cast<off_t>(*got);
    return got;
}

}  // namespace platform
