/*
 * Answers the statistics requests from what the WAN and LAN samplers return. Each handler fetches
 * samples, passes a fetch error on unchanged and converts the result into the API's response type.
 * Nothing is kept between calls.
 */
#include "service/statistics/statistics.h"

#include <algorithm>

#include "platform/json/decoder.h"
#include "utils/human.h"

namespace service {
namespace {

models::NetworkStatisticsResponse samplesReply(const std::vector<NetworkStatisticsItem>& items) {
    models::NetworkStatisticsResponse resp;
    // Slots is the fixed capacity of the history, so a client can see that fewer Items mean a
    // history not yet filled.
    resp.Result.Slots = kStatSlots;
    resp.Result.Items.reserve(items.size());
    for (const auto& item : items) resp.Result.Items.push_back(toApiItem(item));
    return resp;
}

std::string speedText(int64_t bytesPerSecond) {
    // Negative rates are raised to 0 before the cast, as -1 would turn into 18446744073709551615.
    return utils::ByteCountDecimal(static_cast<uint64_t>(std::max<int64_t>(bytesPerSecond, 0))) + "/s";
}

}  // namespace

platform::Result<models::NetworkStatisticsResponse> NetworkStatistic(const platform::Context& ctx, WanStats& wan) {
    auto items = wan.fetch(ctx);
    if (!items) return platform::fail(items.error());
    return samplesReply(*items);
}

models::DeviceSpeedStatsResponse deviceSpeedsReply(const std::vector<LanHostRet>& hosts) {
    models::DeviceSpeedStatsResponse resp;
    for (const auto& host : hosts) {
        // A host seen in only one pass so far has no finished sample and is left out.
        if (host.items.empty()) continue;
        // Items run oldest first, so the front is the newest only when the hosts were fetched with
        // speedOnly, which leaves at most one. Full histories would show the oldest rate here.
        const auto& item = host.items.front();
        resp.Result.push_back({.DownloadSpeed = item.rxAvg,
                               .DownloadSpeedStr = speedText(item.rxAvg),
                               .Ip = host.ip,
                               .UploadSpeed = item.txAvg,
                               .UploadSpeedStr = speedText(item.txAvg)});
    }
    return resp;
}

platform::Result<models::DeviceSpeedStatsResponse> GetSpeedsForAllDevice(const platform::Context& ctx, LanStats& lan) {
    auto hosts = lan.fetch(ctx, fetchHostStatsReq{.speedOnly = true});
    if (!hosts) return platform::fail(hosts.error());
    return deviceSpeedsReply(*hosts);
}

platform::Result<models::NetworkStatisticsResponse> GetSpeedsForOneDevice(const platform::Context& ctx, LanStats& lan,
                                                                          platform::io::Reader& body) {
    models::SpeedsForOneDeviceRequest req;
    platform::json::Decoder decoder(body);
    if (platform::Error e = decoder.decode(req)) return platform::fail(e);
    if (req.Ip.empty()) return platform::fail("IP is required");
    auto hosts = lan.fetch(ctx, fetchHostStatsReq{.hostIP = req.Ip});
    if (!hosts) return platform::fail(hosts.error());
    // An unknown address is answered with an empty list and not an error.
    return samplesReply(hosts->empty() ? std::vector<NetworkStatisticsItem>{} : hosts->front().items);
}

}  // namespace service
