// Byte counts and durations as the web pages show them.
#pragma once

#include <cstdint>
#include <string>

namespace utils {

// Powers of 1000: "999 B", "1.0 KB", "1.5 MB".
std::string ByteCountDecimal(uint64_t bytes);
// Powers of 1024: "1023 B", "1.0 KiB", "1.5 KiB".
std::string ByteCountBinary(uint64_t bytes);

// "1h 1m 1s ": from the largest unit present down to seconds, each followed by a
// blank. The month is 30 weeks and the year 12 such months, as the pages expect.
std::string SecondsToHuman(int64_t seconds);

}  // namespace utils
