/*
 * Formats byte counts and durations by repeated division. Both byte formatters share byteCount and
 * differ only in unit and suffix; SecondsToHuman works from the largest unit down, passing on the
 * remainder.
 */
#include "utils/human.h"

#include <fmt/format.h>

namespace utils {
namespace {

std::string byteCount(uint64_t bytes, uint64_t unit, const char* suffix) {
    if (bytes < unit) return fmt::format("{} B", bytes);
    uint64_t div = unit;
    int exp = 0;
    // 1500000 with unit 1000 gives n = 1500, then 1, so div is 1000000, exp is 1 and the text "1.5
    // MB". A 64-bit count gets no further than E, the last letter.
    for (uint64_t n = bytes / unit; n >= unit; n /= unit) {
        div *= unit;
        ++exp;
    }
    return fmt::format("{:.1f} {}{}", static_cast<double>(bytes) / static_cast<double>(div), "KMGTPE"[exp], suffix);
}

}  // namespace

std::string ByteCountDecimal(uint64_t bytes) { return byteCount(bytes, 1000, "B"); }

std::string ByteCountBinary(uint64_t bytes) { return byteCount(bytes, 1024, "iB"); }

std::string SecondsToHuman(int64_t seconds) {
    struct Unit {
        int64_t size;
        char letter;
    };
    static constexpr Unit kUnits[] = {{217728000, 'y'}, {18144000, 'm'}, {604800, 'w'}, {86400, 'd'},
                                      {3600, 'h'},      {60, 'm'},       {1, 's'}};
    std::string out;
    int64_t rest = seconds;
    for (const auto& u : kUnits) {
        int64_t count = rest / u.size;
        rest %= u.size;
        // Once a unit is written, smaller ones follow even at zero: 3601 gives "1h 0m 1s ", and 0
        // gives "0s ".
        if (out.empty() && count <= 0 && u.size != 1) continue;
        out += fmt::format("{}{} ", count, u.letter);
    }
    return out;
}

}  // namespace utils
