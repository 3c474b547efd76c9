// The traffic sample both samplers keep, its time stamps and the rate formula.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/network_statistics.h"
#include "platform/context.h"

namespace service {

// A moment on both clocks: intervals are measured on the monotonic one, the
// wall clock only dates a sample for the pages.
struct Stamp {
    platform::SteadyClock::time_point mono;
    std::chrono::system_clock::time_point wall;
};

// Where the samplers read the time; tests drive it by hand.
class SamplerClock {
public:
    virtual ~SamplerClock() = default;
    virtual Stamp now() = 0;
};

// The machine's clocks.
SamplerClock& systemSamplerClock();

// How many closed samples a sampler keeps per device or host.
inline constexpr size_t kStatSlots = 12;

struct NetworkStatisticsItem {
    Stamp startTime;
    Stamp endTime;  // set when the sample is closed
    int64_t txStart = 0;
    int64_t rxStart = 0;
    int64_t txAvg = 0;  // bytes per second
    int64_t rxAvg = 0;
    std::optional<std::string> device;  // WAN only
};

// Bytes per second from `start` to `now`: the whole milliseconds between them,
// plus one so that an instant never divides by zero.
int64_t averageRate(int64_t counterNow, int64_t counterStart, const Stamp& start, const Stamp& now);

// Appends a closed sample, dropping the oldest when the slots are full.
void keepNewest(std::vector<NetworkStatisticsItem>& items, NetworkStatisticsItem item);

// The page's form of a sample.
models::NetworkStatisticsItem toApiItem(const NetworkStatisticsItem& item);

}  // namespace service
