/*
 * Each pass closes the sample the previous pass opened and opens the next at the same stamp and
 * counters, so samples of an unbroken run join without gaps.
 */
#include "service/statistics/wan_stats.h"

namespace service {

WanSampler::WanSampler(SamplerClock& clock, logger::Logger& log, std::unique_ptr<WanSource> source)
    : SamplerMachine(clock, log, kPeriod, kQuiet), source_(std::move(source)) {}

platform::Error WanSampler::pass(const platform::Context& life) {
    auto counters = source_->read(life);
    if (!counters) return counters.error();
    Stamp now = clock_.now();
    // A new device, or counters that fell (the interface restarted): begin again without a sample.
    bool restart =
        lastItem_.device != counters->device || counters->rx < lastItem_.rxStart || counters->tx < lastItem_.txStart;
    // On the very first pass lastItem_.device holds no value, which equals no name, so that pass
    // only opens a sample.
    if (!restart) {
        lastItem_.endTime = now;
        // Falling idle leaves lastItem_ open, so the first rate after a pause averages over the
        // whole pause.
        lastItem_.rxAvg = averageRate(counters->rx, lastItem_.rxStart, lastItem_.startTime, now);
        lastItem_.txAvg = averageRate(counters->tx, lastItem_.txStart, lastItem_.startTime, now);
        keepNewest(items_, lastItem_);
    }
    lastItem_ = NetworkStatisticsItem{
        .startTime = now, .txStart = counters->tx, .rxStart = counters->rx, .device = counters->device};
    return {};
}

std::unique_ptr<WanStats> NewWanStats(logger::Logger& log) {
    return std::make_unique<WanStats>(systemSamplerClock(), log, std::make_unique<UbusWanSource>());
}

}  // namespace service
