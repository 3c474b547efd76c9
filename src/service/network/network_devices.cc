/*
 * Finds the devices seen on the LAN by asking the router's shell functions which device carries
 * "lan" and keeping the ARP rows of that device. The device comes first because it is the filter
 * for the table. Parsing works on views into the table text, and only the fields that are kept are
 * copied.
 */
#include "service/network/network_devices.h"

#include "platform/exec/exec.h"
#include "platform/router_file.h"
#include "platform/strings.h"

namespace service {
namespace {

// Started directly: the interface name reaches the script as $0, never as shell text.
constexpr const char* kLanDeviceScript =
    R"(. /lib/functions/network.sh; network_is_up "$0" || exit 1 ; network_get_device device "$0" ; echo "$device")";

platform::Result<std::string> lanDevice(const platform::Context& ctx) {
    auto r = platform::exec::run(ctx, platform::exec::Command::args({"sh", "-c", kLanDeviceScript, "lan"}));
    if (r.error) return platform::fail(r.error);
    // The output of echo ends in a newline, which would make the exact comparison with the table's
    // device column fail.
    std::erase(r.out, '\n');
    return std::move(r.out);
}

// A run of blanks counts as one separator, so no field is empty. The views point into the caller's
// text and must not outlive it.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r\v\f", at);
        if (at == std::string_view::npos) return out;
        size_t end = line.find_first_of(" \t\r\v\f", at);
        // For the last field end is npos; the count is then huge and substr cuts it at the end of
        // the line.
        out.push_back(line.substr(at, end - at));
        if (end == std::string_view::npos) return out;
        at = end;
    }
}

}  // namespace

std::vector<models::DeviceInfo> arpNeighbours(std::string_view table, std::string_view device) {
    std::vector<models::DeviceInfo> out;
    while (!table.empty()) {
        size_t nl = table.find('\n');
        // The heading row drops out by its count: its titles split into nine words, not six.
        auto f = fields(table.substr(0, nl));
        table = nl == std::string_view::npos ? std::string_view() : table.substr(nl + 1);
        // IP address, HW type, Flags, HW address, Mask, Device
        if (f.size() != 6 || f[2] != "0x2" || f[5] != device) continue;
        out.push_back({.Ipv4addr = std::string(f[0]), .Mac = platform::upperCase(std::string(f[3]))});
    }
    return out;
}

platform::Result<models::DeviceListResponse> NetworkDeviceList(const platform::Context& ctx) {
    auto device = lanDevice(ctx);
    if (!device) return platform::fail(device.error());
    auto table = platform::readRouterFile("/proc/net/arp");
    if (!table) return platform::fail(table.error());
    return models::DeviceListResponse{.Result = models::DeviceListResponseResult{arpNeighbours(*table, *device)}};
}

}  // namespace service
