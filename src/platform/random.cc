#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace platform {

void fillRandom(std::span<uint8_t> out) {
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Only a kernel without getrandom gets here; a secret must never be guessable.
        if (n < 0) throw std::runtime_error("getrandom failed");
        got += static_cast<size_t>(n);
    }
}

}  // namespace platform
