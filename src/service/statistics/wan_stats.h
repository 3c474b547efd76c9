// The WAN traffic sampler: the byte counters of the default route's device,
// every 5 s while asked, idle 50 s after the last request.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "lib/logger/logger.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/statistics/statistics_item.h"
#include "service/statistics/statistics_sampler.h"
#include "service/statistics/statistics_task.h"
#include "service/statistics/wan_source.h"

namespace service {

// A request for the stored samples; the task answers on the caller's own slot.
struct fetchStatItemsReq {};

class WanSampler : public SamplerMachine {
public:
    using Request = fetchStatItemsReq;
    using Reply = std::vector<NetworkStatisticsItem>;
    static constexpr std::chrono::seconds kPeriod{5};
    static constexpr std::chrono::seconds kQuiet{50};

    WanSampler(SamplerClock& clock, logger::Logger& log, std::unique_ptr<WanSource> source);

    // The closed samples, oldest first.
    Reply answer(const Request&) const { return items_; }

private:
    platform::Error pass(const platform::Context& life) override;

    std::unique_ptr<WanSource> source_;
    NetworkStatisticsItem lastItem_;
    std::vector<NetworkStatisticsItem> items_;
};

class WanStats {
public:
    WanStats(SamplerClock& clock, logger::Logger& log, std::unique_ptr<WanSource> source)
        : task_(clock, log, std::move(source)) {}

    platform::Result<std::vector<NetworkStatisticsItem>> fetch(const platform::Context& ctx) {
        return task_.fetch(ctx, fetchStatItemsReq{});
    }

private:
    SamplerTask<WanSampler> task_;
};

// The sampler of the service, reading ubus, with its task started.
std::unique_ptr<WanStats> NewWanStats(logger::Logger& log);

}  // namespace service
