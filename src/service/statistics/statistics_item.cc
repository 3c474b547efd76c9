/*
 * Keeps the arithmetic of traffic samples: byte rates from counter differences, a bounded history,
 * and the form the pages receive.
 */
#include "service/statistics/statistics_item.h"

#include <utility>

namespace service {
namespace {

class SystemSamplerClock : public SamplerClock {
public:
    Stamp now() override { return {platform::SteadyClock::now(), std::chrono::system_clock::now()}; }
};

int64_t unixSeconds(const Stamp& s) {
    return std::chrono::floor<std::chrono::seconds>(s.wall.time_since_epoch()).count();
}

}  // namespace

SamplerClock& systemSamplerClock() {
    static SystemSamplerClock clock;
    return clock;
}

int64_t averageRate(int64_t counterNow, int64_t counterStart, const Stamp& start, const Stamp& now) {
    // Counters going from 1000 to 26000 over 4999 ms give 25000 * 1000 / 5000 = 5000 bytes per
    // second.
    int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.mono - start.mono).count() + 1;
    return (counterNow - counterStart) * 1000 / elapsedMs;
}

void keepNewest(std::vector<NetworkStatisticsItem>& items, NetworkStatisticsItem item) {
    // Twelve stored items lose one, leaving 11, and the push makes 12 again; a longer list is cut
    // back the same way.
    if (items.size() >= kStatSlots) items.erase(items.begin(), items.end() - (kStatSlots - 1));
    items.push_back(std::move(item));
}

models::NetworkStatisticsItem toApiItem(const NetworkStatisticsItem& item) {
    return {.DownloadSpeed = item.rxAvg,
            .EndTime = unixSeconds(item.endTime),
            .StartTime = unixSeconds(item.startTime),
            .UploadSpeed = item.txAvg};
}

}  // namespace service
