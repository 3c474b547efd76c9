#include "service/dhns/dhns_setup.h"

#include <fmt/format.h>

#include <filesystem>

#include "lib/logger/plain_logger.h"
#include "platform/strings.h"
#include "platform/sysroot.h"
#include "platform/router_file.h"
#include "service/core/service_backend.h"
#include "service/core/startup.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/process.h"
#include "utils/trim.h"

namespace service {
namespace {

constexpr std::string_view kProbePidFile = "/tmp/run/udhns.pid";
constexpr int kScriptLimitSeconds = 5;

// The probe's process id; 0 when the file is missing or holds no number.
int64_t probePid() {
    auto text = platform::readRouterFile(kProbePidFile);
    if (!text) return 0;
    return platform::atoi(utils::trimByte(*text, '\n')).value_or(0);
}

}  // namespace

void setupDhns(ServiceBackend& s) {
    // Loaded already is as good as loaded.
    (void)uci::LoadConfig("tarnvale", false);
    if (uci::GetLast("tarnvale", "main", "disable_dhns") == "1") {
        log().Debugln("disable DHNS");
        stopUdhcpc(s);
        (void)utils::BatchRun(platform::Context::background(),
                              {"killall startdhns", "ip netns exec dhns ip addr flush dev dheth1"},
                              kScriptLimitSeconds);
        return;
    }
    s.dhnsServer = std::make_unique<dhns::DhnsServer>(log(), logger::Plain());
}

void stopUdhcpc(ServiceBackend& s) {
    if (int64_t pid = probePid(); pid > 0) {
        if (utils::PidExists(static_cast<int>(pid)).value_or(false))
            (void)utils::BatchRun(platform::Context::background(), {fmt::format("kill {}", pid)}, kScriptLimitSeconds);
        std::error_code ignored;
        std::filesystem::remove(platform::sysPath(kProbePidFile), ignored);
    }
    s.dhnsEvents.dropLease();
}

}  // namespace service
