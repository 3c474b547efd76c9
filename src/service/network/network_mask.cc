/*
 * Converts between dotted IPv4 masks and prefix lengths by way of a 32-bit number whose top byte
 * is the first part. One direction checks and packs the four parts and counts the leading ones,
 * the other builds the ones by shifting and prints the bytes.
 */
#include "service/network/network_mask.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>

#include "platform/go_quote.h"

namespace service {
namespace {

// Decimal digits only: a sign would let "-1" pass as the byte 255.
platform::Result<uint64_t> parsePart(std::string_view part) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec == std::errc::result_out_of_range)
        return platform::fail(
            platform::errorf("strconv.Atoi: parsing {}: value out of range", platform::goQuote(part)));
    // An empty part, as in "255..0.0", ends here too, as does "25a", where parsing stops early.
    if (ec != std::errc() || end != part.data() + part.size())
        return platform::fail(platform::errorf("strconv.Atoi: parsing {}: invalid syntax", platform::goQuote(part)));
    return v;
}

}  // namespace

platform::Result<int> SubNetMaskToLen(std::string_view mask) {
    if (std::count(mask.begin(), mask.end(), '.') != 3)
        return platform::fail(platform::errorf("netmask:{} is not valid, pattern should like: 255.255.255.0", mask));
    uint32_t bits = 0;
    for (size_t at = 0, i = 0; i < 4; ++i) {
        size_t end = i < 3 ? mask.find('.', at) : mask.size();
        std::string_view part = mask.substr(at, end - at);
        at = end + 1;
        auto v = parsePart(part);
        if (!v) return platform::fail(v.error());
        if (*v > 255)
            return platform::fail(platform::errorf("netmask cannot greater than 255, current value is: [{}]", part));
        bits = bits << 8 | static_cast<uint32_t>(*v);
    }
    int ones = std::countl_one(bits);
    // The ones must be followed by nothing but zeros.
    if (ones < 32 && (bits << ones) != 0) return 0;
    return ones;
}

std::string LenToSubNetMask(int len) {
    // For 20, 0xffffffff >> 20 is 0xfff, inverted 0xfffff000, printed as 255.255.240.0.
    uint32_t bits = len <= 0 ? 0 : len >= 32 ? 0xffffffffu : ~(0xffffffffu >> len);
    return fmt::format("{}.{}.{}.{}", bits >> 24, bits >> 16 & 0xff, bits >> 8 & 0xff, bits & 0xff);
}

}  // namespace service
