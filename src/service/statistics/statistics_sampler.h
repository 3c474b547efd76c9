// The rhythm both traffic samplers follow: idle until somebody asks, a pass at
// once and then every period while requests keep coming, idle again after a
// quiet spell. Driven by its task (or a test) through wake and tick; it never
// sleeps itself.
#pragma once

#include <chrono>
#include <optional>

#include "lib/logger/logger.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/statistics/statistics_item.h"

namespace service {

class SamplerMachine {
public:
    using Duration = platform::SteadyClock::duration;

    // The timer is armed for one period at once; its first tick finds nobody
    // asking and stops, so nothing is sampled before the first request.
    SamplerMachine(SamplerClock& clock, logger::Logger& log, Duration period, Duration quiet);
    virtual ~SamplerMachine() = default;
    SamplerMachine(const SamplerMachine&) = delete;
    SamplerMachine& operator=(const SamplerMachine&) = delete;

    // When the timer fires next; none while idle.
    std::optional<platform::SteadyClock::time_point> nextTick() const { return next_; }
    bool running() const { return running_; }

    // A request arrived. `life` ends when the sampler goes; passes run under it.
    void wake(const platform::Context& life);
    // The timer fired.
    void tick(const platform::Context& life);

protected:
    // One sample of the source. A failure leaves every sample as it was.
    virtual platform::Error pass(const platform::Context& life) = 0;
    // Called when the sampler falls idle.
    virtual void fallIdle() {}

    SamplerClock& clock_;
    logger::Logger& log_;

private:
    Duration period_;
    Duration quiet_;
    bool running_ = false;
    std::optional<platform::SteadyClock::time_point> lastRunning_;
    std::optional<platform::SteadyClock::time_point> next_;
};

}  // namespace service
