#include "platform/net/ip.h"

#include <arpa/inet.h>

#include <algorithm>

namespace platform::net {
namespace {

constexpr uint8_t kV4InV6Prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

IP IP::to4() const {
    if (bytes_.size() == 4) return *this;
    // The size test must come first: std::equal reads 12 bytes from bytes_.begin().
    if (bytes_.size() == 16 && std::equal(std::begin(kV4InV6Prefix), std::end(kV4InV6Prefix), bytes_.begin()))
        return IP(std::vector<uint8_t>(bytes_.begin() + 12, bytes_.end()));
    return IP();
}

std::string IP::string() const {
    char buf[INET6_ADDRSTRLEN] = {};
    IP v4 = to4();
    if (!v4.empty()) return inet_ntop(AF_INET, v4.bytes_.data(), buf, sizeof buf) ? buf : "";
    if (bytes_.size() == 16) return inet_ntop(AF_INET6, bytes_.data(), buf, sizeof buf) ? buf : "";
    return "";
}

IP parseIP(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return IP();  // inet_pton would stop there
    std::string s(text);
    std::vector<uint8_t> out(16);
    uint8_t v4[4];
    if (inet_pton(AF_INET, s.c_str(), v4) == 1) {
        std::copy(std::begin(kV4InV6Prefix), std::end(kV4InV6Prefix), out.begin());
        std::copy(std::begin(v4), std::end(v4), out.begin() + 12);
        return IP(std::move(out));
    }
    if (inet_pton(AF_INET6, s.c_str(), out.data()) == 1) return IP(std::move(out));
    return IP();
}

}  // namespace platform::net
