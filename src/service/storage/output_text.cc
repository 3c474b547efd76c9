#include "service/storage/output_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace service {

uint64_t parseCount(std::string_view s) {
    uint64_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

std::string upperCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

}  // namespace service
