// Bytes from the kernel's random source, for ids and secrets that must not be guessable.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Fills `out` from getrandom; throws when the kernel has no such call.
void fillRandom(std::span<uint8_t> out);

}  // namespace platform
