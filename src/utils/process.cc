/*
 * Probes a process with signal 0, which delivers nothing but still makes the kernel check that the
 * target exists.
 */
#include "utils/process.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/fd.h"

namespace utils {

platform::Result<bool> PidExists(int pid) {
    // kill reads 0 and negative numbers as process groups, so they are refused first.
    if (pid < 1) return platform::fail(platform::errorf("invalid pid {}", pid));
    if (::kill(pid, 0) == 0) return true;
    switch (errno) {
        case EPERM:
            return true;
        case ESRCH:
            return false;
        default:
            return platform::fail(platform::Error(platform::errnoText(errno)));
    }
}

}  // namespace utils
