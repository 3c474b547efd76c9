// Stations associated with the MediaTek radios, from the iwinfo service.

#include "platform/strings.h"
#include "service/core/ubus.h"
#include "service/wifi/mtk_wifi.h"
#include "service/wifi/wifi_uci.h"
#include "uci/tree.h"

namespace service {
namespace {

struct AssocResult {
    std::string Mac;
};

struct Assoc {
    std::vector<AssocResult> Results;
};

struct AssocDevice {
    std::string Device;
};

}  // namespace
}  // namespace service

// These tables give the JSON names and have to precede assocOf, whose ubus call encodes the
// request and decodes the answer through them.
template <>
constexpr auto platform::json::fields<service::AssocResult>() {
    return std::tuple{json::field("mac", &service::AssocResult::Mac)};
}
template <>
constexpr auto platform::json::fields<service::Assoc>() {
    return std::tuple{json::field("results", &service::Assoc::Results)};
}
template <>
constexpr auto platform::json::fields<service::AssocDevice>() {
    return std::tuple{json::field("device", &service::AssocDevice::Device)};
}

namespace service {

// Asks iwinfo about a single interface. Upper-casing makes one station reported in two spellings a
// single entry in the set.
platform::Result<std::set<std::string>> MtkWifi::assocOf(const platform::Context& ctx, std::string_view ifname) const {
    Assoc answer;
    if (platform::Error e = UbusCallWithObject(ctx, "iwinfo", "assoclist", AssocDevice{std::string(ifname)}, answer))
        return platform::fail(e);
    std::set<std::string> macs;
    for (auto& r : answer.Results) macs.insert(platform::upperCase(std::move(r.Mac)));
    return macs;
}

platform::Result<std::set<std::string>> MtkWifi::AssocMacList(const platform::Context& ctx) const {
    // With one interface to ask, its error is the caller's error; the loop below drops errors
    // instead, so there an empty set can also mean that no radio answered.
    if (!b_.assocEveryIface) return assocOf(ctx, "ra0");
    // A radio that cannot answer only leaves its stations out.
    std::set<std::string> macs;
    for (const auto& s : uci::GetSections("wireless", "wifi-iface").value_or(std::vector<std::string>{})) {
        if (wifi::option(s, "disabled") == "1") continue;
        // merge keeps one entry for a station that is listed on two interfaces.
        if (auto some = assocOf(ctx, wifi::option(s, "ifname").value_or(""))) macs.merge(*some);
    }
    return macs;
}

}  // namespace service
