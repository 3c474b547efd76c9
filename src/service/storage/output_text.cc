/*
 * Turns the leading decimal digits into a number; an overflowing count reads as 0.
 */
#include "service/storage/output_text.h"

#include <charconv>

namespace service {

uint64_t parseCount(std::string_view s) {
    uint64_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

}  // namespace service
