// The connection-tracking table read over netlink: one dump request, each
// answer decoded by libnetfilter_conntrack.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "service/statistics/conntrack_flow.h"

namespace service {

class NetlinkConntrack : public ConntrackSource {
public:
    // A dump that takes longer is given up, so a stuck kernel answer cannot hold the sampler.
    static constexpr std::chrono::seconds kDumpTimeout{5};

    NetlinkConntrack() = default;
    ~NetlinkConntrack() override { close(); }
    NetlinkConntrack(const NetlinkConntrack&) = delete;
    NetlinkConntrack& operator=(const NetlinkConntrack&) = delete;

    platform::Error open() override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    platform::Error dump(const platform::Context& ctx, const FlowVisitor& visit) override;

private:
    int fd_ = -1;
    uint32_t seq_ = 0;
};

// Walks the messages of one receive of a dump numbered `seq`: each flow goes
// to `visit`. True once the dump's end is among them; an error message fails.
// Messages of other numbers (left from an earlier dump) are skipped.
platform::Result<bool> decodeConntrackMessages(std::string_view messages, uint32_t seq, const FlowVisitor& visit);

}  // namespace service
