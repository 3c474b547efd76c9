/*
 * Fills the records of two panels from one shared reading. readCommon collects system status,
 * network status, disks and rates in that order and stops at the first failure, except that
 * missing rates stay "0". LcdSimple adds app, public-address and link checks to this, while
 * LcdSt7789 adds Fahrenheit and short error texts.
 */
#include "service/display/lcd_status.h"

#include "service/apps/app.h"
#include "service/checkers/checker_status.h"
#include "service/display/lcd_disks.h"
#include "service/network/network_status.h"
#include "service/statistics/statistics.h"
#include "service/system/system_status.h"
#include "utils/human.h"

namespace service {
namespace {

struct Rates {
    std::string upload = "0";
    std::string download = "0";
};

// The newest WAN sample's rates; "0" without a sample or when the sampler cannot answer.
Rates wanRates(const platform::Context& ctx, ServiceBackend& s) {
    Rates rates;
    auto stats = NetworkStatistic(ctx, *s.st);
    if (stats && !stats->Result.Items.empty()) {
        const auto& newest = stats->Result.Items.back();
        rates.upload = utils::ByteCountDecimal(static_cast<uint64_t>(newest.UploadSpeed));
        rates.download = utils::ByteCountDecimal(static_cast<uint64_t>(newest.DownloadSpeed));
    }
    return rates;
}

// What both panels show, each failure returned as it came; the disks only when asked, with
// their mount-point names when `withNaming`.
struct Common {
    // LcdSimple and LcdSt7789 unpack this struct by position, so a change in the order of the
    // members must be made in both bindings too.
    models::SystemStatusResponseResult system;
    models::NetworkStatusResponseResult network;
    std::vector<models::SimpleDiskInfo> disks;
    Rates rates;
};

platform::Result<Common> readCommon(const platform::Context& ctx, ServiceBackend& s, bool withDisks, bool withNaming) {
    Common c;
    auto system = GetSystemStatus(ctx, s);
    if (!system) return tl::unexpected(system.error());
    // A successful answer without a result becomes a default record, so the panel is still filled.
    c.system = system->Result.value_or(models::SystemStatusResponseResult{});
    auto network = NetworkStatus(ctx, &s.netChecker, false);
    if (!network) return tl::unexpected(network.error());
    c.network = network->Result.value_or(models::NetworkStatusResponseResult{});
    if (withDisks) {
        auto disks = getDiskForLCD(ctx, withNaming);
        if (!disks) return tl::unexpected(disks.error());
        c.disks = std::move(*disks);
    }
    c.rates = wanRates(ctx, s);
    return c;
}

}  // namespace

bool lcdWantsDisks(std::string_view disk) { return disk.empty() || disk == "1"; }

// Multiplying first keeps the fraction until the end: 41 gives 369 / 5 = 73, then 105, where
// dividing first would give 104. The division truncates toward zero, so -1 gives 31.
int64_t lcdFahrenheit(int64_t celsius) { return celsius * 9 / 5 + 32; }

std::string lcdSt7789NetErr(std::string_view networkInfo) {
    if (networkInfo == "dnsFailed") return "DNSFail";
    if (networkInfo == "netFailed") return "NetFail";
    if (networkInfo == "softSourceFailed") return "SoftFail";
    return {};
}

platform::Result<models::LcdSimpleResponse> LcdSimple(const platform::Context& ctx, ServiceBackend& s, bool withDisks) {
    auto common = readCommon(ctx, s, withDisks, false);
    if (!common) return tl::unexpected(common.error());
    const auto& [system, network, disks, rates] = *common;
    models::LcdSimpleResponse r;
    r.Cpu = system.CpuUsage;
    r.Temp1 = system.CpuTemperature;
    // The panel shows the used share: 30 percent available becomes 70.
    r.Memory = 100 - system.MemAvailablePercentage;
    r.Uptime = system.Uptime;
    r.UptimeHuman = system.UptimeHuman;
    r.DockerOk = CheckAppIsRunning(ctx, "dockerd");
    r.MelkoryOk = CheckAppIsRunning(ctx, "melkory");
    r.Ipv4 = network.Ipv4addr;
    r.Ipv6 = network.Ipv6addr;
    r.DnsList = network.DnsList;
    r.Disks = disks;
    r.Upload = rates.upload;
    r.Download = rates.download;
    // A missing IPv4 address overrides the reachability text, so NetErr cannot read "netSuccess"
    // without an address. DomesticLink below relies on this value.
    r.NetErr = r.Ipv4.empty() ? "dhcpError" : network.NetworkInfo;
    auto foreign = s.foreignChecker.GetStatus(s.httpClient);
    r.PublicIpv4 = foreign.publicIPv4;
    r.Devices = foreign.countDevice;
    // A known public IPv4 address is enough by itself: with NetErr "dnsFailed" and PublicIpv4
    // filled, the link still counts as up.
    r.DomesticLink = r.NetErr == "netSuccess" || !r.PublicIpv4.empty();
    r.ForeignLink = foreign.status == netSuccess;
    return r;
}

platform::Result<models::LcdSt7789Response> LcdSt7789(const platform::Context& ctx, ServiceBackend& s, bool withDisks) {
    // Asks for mount-point names, which LcdSimple does without; they are looked up only when the
    // disks are wanted.
    auto common = readCommon(ctx, s, withDisks, true);
    if (!common) return tl::unexpected(common.error());
    const auto& [system, network, disks, rates] = *common;
    models::LcdSt7789Response r;
    r.Cpu = system.CpuUsage;
    r.Temp1 = system.CpuTemperature;
    r.Temp2 = lcdFahrenheit(r.Temp1);
    r.Memory = 100 - system.MemAvailablePercentage;
    // The missing address is reported in Ip here, and NetErr still follows the reachability text
    // alone.
    r.Ip = network.Ipv4addr.empty() ? "DHCP error" : network.Ipv4addr;
    r.Disks = disks;
    r.Upload = rates.upload;
    r.Download = rates.download;
    r.NetErr = lcdSt7789NetErr(network.NetworkInfo);
    return r;
}

}  // namespace service
