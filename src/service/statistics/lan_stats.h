// The per-host LAN traffic sampler: byte sums of the connection-tracking
// table per address, every 3 s while asked, idle 30 s after the last request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/logger/logger.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/statistics/conntrack_flow.h"
#include "service/statistics/statistics_item.h"
#include "service/statistics/statistics_sampler.h"
#include "service/statistics/statistics_task.h"

namespace service {

struct LanStatHost {
    HostAddr ip;
    int64_t rxTotal = 0;  // sums of the pass under way
    int64_t txTotal = 0;
    std::optional<NetworkStatisticsItem> lastItem;  // absent until the host's first pass
    std::vector<NetworkStatisticsItem> items;       // oldest first
    uint64_t lastSeenPass = 0;                      // the last pass with a flow of this host
};

struct fetchHostStatsReq {
    std::string hostIP;      // empty: every host
    bool speedOnly = false;  // the newest sample per host only
};

struct LanHostRet {
    std::string ip;
    std::vector<NetworkStatisticsItem> items;  // oldest first
};

class LanSampler : public SamplerMachine {
public:
    using Request = fetchHostStatsReq;
    using Reply = std::vector<LanHostRet>;
    static constexpr std::chrono::seconds kPeriod{3};
    static constexpr std::chrono::seconds kQuiet{30};
    // A host with no flow for this many passes is forgotten, so that passing
    // remote peers do not pile up.
    static constexpr uint64_t kForgetAfterPasses = 2 * kStatSlots;

    LanSampler(SamplerClock& clock, logger::Logger& log, std::unique_ptr<ConntrackSource> source);

    Reply answer(const Request& request) const;
    size_t hostCount() const { return hosts_.size(); }

private:
    platform::Error pass(const platform::Context& life) override;
    void fallIdle() override { source_->close(); }

    void add(const ConntrackFlow& flow);
    void addTo(const HostAddr& host, int64_t rx, int64_t tx);
    void closeSamples(const Stamp& now);

    std::unique_ptr<ConntrackSource> source_;
    // Hosts live side by side and are found through a small index, so that a
    // pass over many flows touches little memory per flow.
    std::vector<LanStatHost> hosts_;
    std::unordered_map<HostAddr, uint32_t, HostAddrHash> index_;
    uint64_t passes_ = 0;
};

class LanStats {
public:
    LanStats(SamplerClock& clock, logger::Logger& log, std::unique_ptr<ConntrackSource> source)
        : task_(clock, log, std::move(source)) {}

    platform::Result<std::vector<LanHostRet>> fetch(const platform::Context& ctx, fetchHostStatsReq request) {
        return task_.fetch(ctx, std::move(request));
    }

private:
    SamplerTask<LanSampler> task_;
};

// The sampler of the service, reading the kernel's table, with its task started.
std::unique_ptr<LanStats> NewLanStats(logger::Logger& log);

}  // namespace service
