/*
 * Tracks the udhcpc probe through its pid file, which udhcpc writes and the functions here read
 * and remove. Nothing is kept in memory, so a probe left by an earlier run of the program is found
 * as well.
 */
#include "service/dhns/dhns_probe.h"

#include <fmt/format.h>

#include <filesystem>
#include <string_view>

#include "platform/quote.h"
#include "platform/router_file.h"
#include "platform/strings.h"
#include "platform/sysroot.h"
#include "utils/batch.h"
#include "utils/process.h"
#include "utils/trim.h"

namespace service {
namespace {

constexpr std::string_view kProbePidFile = "/tmp/run/udhns.pid";
constexpr std::string_view kProbeScript = "/usr/libexec/tarnvale/dhcpvalid.sh";
constexpr int kKillLimitSeconds = 5;

}  // namespace

// A missing file and text that is not a number both give 0, which callers take as no probe.
int64_t probePid() {
    auto text = platform::readRouterFile(kProbePidFile);
    if (!text) return 0;
    return platform::atoi(utils::trimByte(*text, '\n')).value_or(0);
}

// A pid can be reused after the probe dies, so the process name has to be udhcpc too. The range
// test comes before the cast to int.
bool probeRunning(int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX || !utils::PidExists(static_cast<int>(pid)).value_or(false)) return false;
    auto name = platform::readRouterFile(fmt::format("/proc/{}/comm", pid));
    return name && utils::trimByte(*name, '\n') == "udhcpc";
}

void removeProbePidFile() {
    std::error_code ignored;
    std::filesystem::remove(platform::sysPath(kProbePidFile), ignored);
}

// `-t 0` keeps asking without a limit, and `-p` names the file that probePid reads.
std::string udhcpcLine(const std::string& device) {
    return fmt::format("udhcpc -t 0 -x hostname:dhns -x lease:120 -s \"{}\" -i {} -p {}", kProbeScript,
                       platform::shellQuote(device), kProbePidFile);
}

void stopUdhcpc(const platform::Context& ctx, DhnsEvents& events) {
    if (int64_t pid = probePid(); pid > 0) {
        if (probeRunning(pid)) (void)utils::BatchRun(ctx, {fmt::format("kill {}", pid)}, kKillLimitSeconds);
        removeProbePidFile();
    }
    // Done even without a probe, so that a lease still pending is not worked off later.
    events.dropLease();
}

}  // namespace service
