// One flow of the kernel's connection-tracking table, as the LAN sampler sums
// it, and the source that lists them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// An IPv4 or IPv6 address in binary form, so that a pass over many flows
// never formats text.
struct HostAddr {
    uint8_t family = 0;  // AF_INET or AF_INET6
    std::array<uint8_t, 16> bytes{};

    static HostAddr v4(const void* network4);
    static HostAddr v6(const void* network16);
    // Only the canonical text of an address (as text() writes it) parses.
    static std::optional<HostAddr> parse(std::string_view text);

    std::string text() const;
    // 0.0.0.0, ::, or a multicast address: not a host.
    bool unspecifiedOrMulticast() const;
    bool operator==(const HostAddr&) const = default;
};

struct HostAddrHash {
    size_t operator()(const HostAddr& a) const {
        uint64_t lo, hi;
        std::memcpy(&lo, a.bytes.data(), 8);
        std::memcpy(&hi, a.bytes.data() + 8, 8);
        // splitmix64's finaliser: IPv4 addresses differ in a few low bytes only.
        uint64_t x = lo ^ (hi * 0x9E3779B97F4A7C15ULL) ^ a.family;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }
};

// Source and destination of the forward direction (the first packet's), and
// the bytes counted in each direction.
struct ConntrackFlow {
    HostAddr src;
    HostAddr dst;
    uint64_t origBytes = 0;
    uint64_t replyBytes = 0;
};

using FlowVisitor = std::function<void(const ConntrackFlow&)>;

// A connection to the table, kept open while the sampler runs.
class ConntrackSource {
public:
    virtual ~ConntrackSource() = default;
    // Opens the connection when there is none.
    virtual platform::Error open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Every flow of both address families.
    virtual platform::Error dump(const platform::Context& ctx, const FlowVisitor& visit) = 0;
};

}  // namespace service
