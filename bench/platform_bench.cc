// JSON encode and decode throughput on a representative large reply: a LAN
// device list of 500 rows, each with a nested limit and static lease.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace {

// deviceList() fills this by position, so the order of the members matters: a swap of two of the
// same type, such as ip and mac, would compile and put the values in the wrong fields.
struct SpeedLimit {
    std::string action, comment;
    int64_t downloadSpeed = 0;
    bool enabled = false;
    std::string ip, mac;
    bool networkAccess = false;
    int64_t uploadSpeed = 0;
};

// Also filled by position: ip, mac, hostname, tagName.
struct StaticLease {
    std::string ip, mac, hostname, tagName;
};

struct Device {
    int64_t downloadSpeed = 0;
    std::string downloadSpeedStr, hostname, intr, ip, mac, vendor;
    SpeedLimit speedLimit;
    StaticLease staticAssigned;
    int64_t uploadSpeed = 0;
    std::string uploadSpeedStr;
};

struct DeviceList {
    std::vector<Device> devices;
};

}  // namespace

namespace json = platform::json;

// A specialization has to stand in a namespace that encloses platform::json, which the unnamed one
// does not; so the unnamed namespace is closed before these and opened again after them. They must
// also come before the first marshal() or unmarshal() call that would use them.
template <>
constexpr auto json::fields<SpeedLimit>() {
    return std::tuple{json::field("action", &SpeedLimit::action, json::omitempty),
                      json::field("comment", &SpeedLimit::comment, json::omitempty),
                      json::field("downloadSpeed", &SpeedLimit::downloadSpeed, json::omitempty),
                      json::field("enabled", &SpeedLimit::enabled, json::omitempty),
                      json::field("ip", &SpeedLimit::ip, json::omitempty),
                      json::field("mac", &SpeedLimit::mac, json::omitempty),
                      json::field("networkAccess", &SpeedLimit::networkAccess, json::omitempty),
                      json::field("uploadSpeed", &SpeedLimit::uploadSpeed, json::omitempty)};
}

template <>
constexpr auto json::fields<StaticLease>() {
    return std::tuple{json::field("ip", &StaticLease::ip, json::omitempty),
                      json::field("mac", &StaticLease::mac, json::omitempty),
                      json::field("hostname", &StaticLease::hostname, json::omitempty),
                      json::field("tagName", &StaticLease::tagName, json::omitempty)};
}

// speedLimit and staticAssigned are the two fields without omitempty; the others, strings and
// numbers, have it.
template <>
constexpr auto json::fields<Device>() {
    return std::tuple{json::field("downloadSpeed", &Device::downloadSpeed, json::omitempty),
                      json::field("downloadSpeedStr", &Device::downloadSpeedStr, json::omitempty),
                      json::field("hostname", &Device::hostname, json::omitempty),
                      json::field("intr", &Device::intr, json::omitempty),
                      json::field("ip", &Device::ip, json::omitempty),
                      json::field("mac", &Device::mac, json::omitempty),
                      json::field("vendor", &Device::vendor, json::omitempty),
                      json::field("speedLimit", &Device::speedLimit),
                      json::field("staticAssigned", &Device::staticAssigned),
                      json::field("uploadSpeed", &Device::uploadSpeed, json::omitempty),
                      json::field("uploadSpeedStr", &Device::uploadSpeedStr, json::omitempty)};
}

template <>
constexpr auto json::fields<DeviceList>() {
    return std::tuple{json::field("devices", &DeviceList::devices)};
}

namespace {

// Each value follows from the row index, so the encode and decode runs work on the same data. Row
// 0 meets all the special cases at once. In total 100 rows have a non-ASCII name, 125 a vendor
// with angle brackets, 50 a limit and 72 a lease.
DeviceList deviceList() {
    DeviceList list;
    for (int i = 0; i < 500; ++i) {
        // Gives .2 to .251, so the 500 rows use each address twice: rows 0 and 250 both get
        // 192.168.1.2.
        std::string ip = "192.168.1." + std::to_string(i % 250 + 2);
        // Six pairs, five colons and the closing zero make 18.
        char mac[18];
        // The index split over two bytes keeps the addresses distinct beyond 256 rows: row 499
        // gives AA:BB:CC:01:F3:A5.
        std::snprintf(mac, sizeof mac, "AA:BB:CC:%02X:%02X:%02X", i >> 8, i & 0xff, (i * 7) & 0xff);
        Device d;
        d.downloadSpeed = 1234567 + i;
        d.downloadSpeedStr = std::to_string(d.downloadSpeed) + "B/s";
        d.hostname = "host-" + std::to_string(i) + (i % 5 == 0 ? "的电脑" : "");
        d.intr = i % 3 ? "lan" : "wifi";
        d.ip = ip;
        d.mac = mac;
        d.vendor = i % 4 ? "Apple, Inc." : "Xiaomi Communications Co Ltd <mi>";
        if (i % 10 == 0) d.speedLimit = {"limit", "kids & guests", 1024, true, ip, mac, true, 512};
        if (i % 7 == 0) d.staticAssigned = {ip, mac, d.hostname, "tag" + std::to_string(i % 3)};
        d.uploadSpeed = 23456 + i;
        d.uploadSpeedStr = std::to_string(d.uploadSpeed) + "B/s";
        list.devices.push_back(std::move(d));
    }
    return list;
}

void BM_EncodeDeviceList(benchmark::State& state) {
    DeviceList list = deviceList();
    size_t bytes = 0;
    for (auto _ : state) {
        auto text = json::marshal(list);
        if (!text) state.SkipWithError(text.error().message().c_str());
        bytes += text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EncodeDeviceList)->Unit(benchmark::kMicrosecond);

void BM_DecodeDeviceList(benchmark::State& state) {
    // The encoder supplies the input, before the loop, so its time is not counted here.
    std::string text = *json::marshal(deviceList());
    for (auto _ : state) {
        // A new list each time, so no memory of the earlier rows is reused; freeing it at the end
        // of the turn is timed too.
        DeviceList list;
        platform::Error err = json::unmarshal(text, list);
        if (err) state.SkipWithError(err.message().c_str());
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeDeviceList)->Unit(benchmark::kMicrosecond);

// The same text into a free-form tree, as ubus answers are read.
void BM_DecodeDeviceListDynamic(benchmark::State& state) {
    std::string text = *json::marshal(deviceList());
    for (auto _ : state) {
        // Built and freed inside the loop like the typed list, so that the two results can be
        // compared.
        json::Value tree;
        platform::Error err = json::unmarshal(text, tree);
        if (err) state.SkipWithError(err.message().c_str());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeDeviceListDynamic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
