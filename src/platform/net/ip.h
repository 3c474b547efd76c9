// IP addresses as Go's net package holds them: 4 bytes, or 16 bytes where an
// IPv4 address sits in the IPv4-mapped form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

class IP {
public:
    IP() = default;
    explicit IP(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    // The 4-byte form, or an empty IP when the address has none.
    IP to4() const;
    // Dotted quad for IPv4 forms, RFC 5952 text for IPv6, empty for an empty or malformed IP.
    std::string string() const;

    friend bool operator==(const IP&, const IP&) = default;

private:
    std::vector<uint8_t> bytes_;
};

// An address with its mask, as listed on a network interface.
struct IPNet {
    IP ip;
    IP mask;
};

// IPv4 dotted or IPv6 text; IPv4 comes back in the 16-byte form. Empty when invalid.
IP parseIP(std::string_view text);

}  // namespace platform::net
