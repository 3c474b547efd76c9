// Where the WAN sampler reads its byte counters: the device behind the
// default route, as ubus reports it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

struct WanCounters {
    std::string device;
    int64_t rx = 0;
    int64_t tx = 0;
};

class WanSource {
public:
    virtual ~WanSource() = default;
    virtual platform::Result<WanCounters> read(const platform::Context& ctx) = 0;
};

// Each ubus call is bounded, so a hung ubus cannot hold the sampler.
class UbusWanSource : public WanSource {
public:
    static constexpr std::chrono::seconds kCallTimeout{5};
    platform::Result<WanCounters> read(const platform::Context& ctx) override;
};

}  // namespace service
