/*
 * Writes a whole buffer to a file descriptor, going on after short writes.
 */
#include "lib/logger/writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.h"

namespace logger {

platform::Result<size_t> FdWriter::Write(std::span<char> line) {
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0) {
            // A signal interrupted the call before any byte went out, so done still holds.
            if (errno == EINTR) continue;
            return platform::fail(platform::errorf("write: {}", platform::errnoText(errno)));
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace logger
