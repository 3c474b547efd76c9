/*
 * Samples a source at intervals while requests keep renewing a time stamp, and disarms its timer
 * once that stamp is too old.
 */
#include "service/statistics/statistics_sampler.h"

namespace service {

SamplerMachine::SamplerMachine(SamplerClock& clock, logger::Logger& log, Duration period, Duration quiet)
    : clock_(clock), log_(log), period_(period), quiet_(quiet), next_(clock.now().mono + period) {}

void SamplerMachine::wake(const platform::Context& life) {
    auto now = clock_.now().mono;
    // Stored even while running, since tick measures the quiet spell from here.
    lastRunning_ = now;
    if (running_) return;
    next_ = now + period_;
    running_ = true;
    if (platform::Error e = pass(life)) log_.Debugln("fetchItems in fetchStatCh err=", e);
}

void SamplerMachine::tick(const platform::Context& life) {
    if (!lastRunning_ || clock_.now().mono - *lastRunning_ > quiet_) {
        running_ = false;
        next_.reset();
        fallIdle();
        return;
    }
    if (platform::Error e = pass(life)) log_.Debugln("fetchItems in timer err=", e);
    // Counted from the end of the pass, so a slow pass cannot make ticks pile up.
    next_ = clock_.now().mono + period_;
}

}  // namespace service
