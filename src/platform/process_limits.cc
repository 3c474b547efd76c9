/*
 * Adjusts limits of the running process as far as the system allows: neither function reports a
 * failure, and the allocator settings apply only under glibc.
 */
#include "platform/process_limits.h"

#include <malloc.h>
#include <sys/resource.h>

namespace platform {

void raiseOpenFileLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur >= lim.rlim_max) return;
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

void returnFreedMemorySoon() {
#if defined(__GLIBC__)
    ::mallopt(M_TOP_PAD, 0);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    ::mallopt(M_MXFAST, 0);  // no fast lists
#endif
}

}  // namespace platform
