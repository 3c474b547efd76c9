/*
 * Turns conntrack byte counters into traffic rates per host. A pass adds the flows of one dump to
 * the running sums of both their ends, then closeSamples ends each host's open sample and starts
 * the next from the new sums. index_ maps an address to its position in hosts_, so the two must
 * change together. answer() reads finished samples only, so a host has none to show until its
 * second successful pass.
 */
#include "service/statistics/lan_stats.h"

#include "service/statistics/conntrack.h"

namespace service {

LanSampler::LanSampler(SamplerClock& clock, logger::Logger& log, std::unique_ptr<ConntrackSource> source)
    : SamplerMachine(clock, log, kPeriod, kQuiet), source_(std::move(source)) {}

void LanSampler::addTo(const HostAddr& host, int64_t rx, int64_t tx) {
    // The position offered is the one push_back fills next; for a known host try_emplace keeps the
    // old position.
    auto [it, fresh] = index_.try_emplace(host, static_cast<uint32_t>(hosts_.size()));
    if (fresh) hosts_.push_back(LanStatHost{.ip = host});
    LanStatHost& h = hosts_[it->second];
    h.rxTotal += rx;
    h.txTotal += tx;
    h.lastSeenPass = passes_;
}

void LanSampler::add(const ConntrackFlow& flow) {
    if (flow.src.unspecifiedOrMulticast() || flow.dst.unspecifiedOrMulticast()) return;
    auto orig = static_cast<int64_t>(flow.origBytes);
    auto reply = static_cast<int64_t>(flow.replyBytes);
    // Each end receives what the other sent. With origBytes 100 and replyBytes 900, the source
    // gets rx 900 and tx 100, the destination rx 100 and tx 900.
    addTo(flow.src, reply, orig);
    addTo(flow.dst, orig, reply);
}

platform::Error LanSampler::pass(const platform::Context& life) {
    if (platform::Error e = source_->open()) {
        log_.Debugln("dial to conntrack failed, err=", e);
        return e;
    }
    ++passes_;
    platform::Error e = source_->dump(life, [this](const ConntrackFlow& flow) { add(flow); });
    if (e) {
        // Sums of a partial dump are dropped: the stored samples stay as they were.
        for (auto& host : hosts_) host.rxTotal = host.txTotal = 0;
        return e;
    }
    closeSamples(clock_.now());
    return {};
}

void LanSampler::closeSamples(const Stamp& now) {
    for (size_t i = 0; i < hosts_.size();) {
        LanStatHost& host = hosts_[i];
        // passes_ also counts failed dumps, but hosts are dropped only here, after a successful
        // one.
        if (passes_ - host.lastSeenPass > kForgetAfterPasses) {
            index_.erase(host.ip);
            if (i + 1 != hosts_.size()) {
                // The last host fills the gap, so removal shifts no others; only the moved host's
                // index entry needs correcting.
                host = std::move(hosts_.back());
                index_[host.ip] = static_cast<uint32_t>(i);
            }
            hosts_.pop_back();
            continue;  // the host moved here is looked at next
        }
        int64_t rx = host.rxTotal, tx = host.txTotal;
        host.rxTotal = host.txTotal = 0;
        if (host.lastItem) {
            NetworkStatisticsItem& item = *host.lastItem;
            item.endTime = now;
            // Sums fall when flows end; the newest rate stands in for such a pass.
            const NetworkStatisticsItem* newest = host.items.empty() ? nullptr : &host.items.back();
            // With rxStart 1000 and a new sum of 800 the newest stored rate is repeated, or 0 when
            // there is none. The next sample starts from 800, so the comparison recovers by
            // itself.
            item.rxAvg =
                rx < item.rxStart ? (newest ? newest->rxAvg : 0) : averageRate(rx, item.rxStart, item.startTime, now);
            item.txAvg =
                tx < item.txStart ? (newest ? newest->txAvg : 0) : averageRate(tx, item.txStart, item.startTime, now);
            keepNewest(host.items, item);
        } else {
            host.items.reserve(kStatSlots + 1);
        }
        host.lastItem = NetworkStatisticsItem{.startTime = now, .txStart = tx, .rxStart = rx};
        ++i;
    }
}

LanSampler::Reply LanSampler::answer(const Request& request) const {
    auto entry = [&](const LanStatHost& host) {
        LanHostRet ret{host.ip.text(), {}};
        if (!request.speedOnly)
            ret.items = host.items;
        else if (!host.items.empty())
            ret.items.push_back(host.items.back());
        return ret;
    };
    Reply reply;
    if (!request.hostIP.empty()) {
        auto addr = HostAddr::parse(request.hostIP);
        // Text that is no canonical address gives an empty reply, the same as an unknown host, and
        // not an error.
        if (!addr) return reply;
        auto it = index_.find(*addr);
        if (it != index_.end()) reply.push_back(entry(hosts_[it->second]));
        return reply;
    }
    reply.reserve(hosts_.size());
    for (const auto& host : hosts_) reply.push_back(entry(host));
    return reply;
}

std::unique_ptr<LanStats> NewLanStats(logger::Logger& log) {
    return std::make_unique<LanStats>(systemSamplerClock(), log, std::make_unique<NetlinkConntrack>());
}

}  // namespace service
