/*
 * Probes the board for a place to read the CPU temperature and returns a getter bound to it. The
 * probes run from the most specific source to a fixed default, so the order of the tests in
 * chooseTemperatureSource is the ranking. The getters keep only a zone name or sensor indices and
 * read afresh on each call, so a source that fails during the probe can still work later. The
 * sysfs sources share one millidegree reader, while the cpuinfo source runs a shell pipeline and
 * parses its text.
 */
#include "service/system/temperature.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/quote.h"
#include "platform/router_file.h"
#include "platform/strings.h"
#include "platform/sysroot.h"
#include "service/core/startup.h"
#include "utils/batch.h"
#include "utils/trim.h"

namespace service {
namespace {

bool readable(const std::string& routerPath) { return platform::readRouterFile(routerPath).has_value(); }

// A file in millidegrees; text that is no integer reads as 0 without an error.
platform::Result<int64_t> readMillidegrees(const std::string& routerPath) {
    auto text = platform::readRouterFile(routerPath);
    if (!text) return platform::fail(text.error());
    // Integer division drops the fraction, so "48750" gives 48. The newline that ends a sysfs file
    // is trimmed before the text is parsed.
    return platform::atoi(utils::trimByte(*text, '\n')).value_or(0) / 1000;
}

std::string zoneFile(std::string_view zone, std::string_view file) {
    return fmt::format("/sys/class/thermal/{}/{}", zone, file);
}

std::string hwmonFile(int hwmon, std::string_view file) {
    return fmt::format("/sys/class/hwmon/hwmon{}/{}", hwmon, file);
}

std::string tempInput(int index) { return fmt::format("temp{}_input", index); }

// Takes a path already mapped by sysPath, since stat and access are called on it directly. The
// regular file test is needed because a directory can carry the execute bit too.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

// Zone 0 when its reading works; else the first zone of a CPU-like type whose reading works,
// else the last such zone seen; else "".
std::string findThermalZone() {
    // Zone 0 is accepted on a working reading alone; its type is not looked at.
    if (readable(zoneFile("thermal_zone0", "temp"))) return "thermal_zone0";
    std::string found;
    for (int n = 0; n < 8; ++n) {
        std::string zone = fmt::format("thermal_zone{}", n);
        auto type = platform::readRouterFile(zoneFile(zone, "type"));
        // A zone without a type is passed over and does not end the search, so gaps in the
        // numbering do no harm.
        if (!type) continue;
        std::string lower = *type;
        // The lambda takes unsigned char because tolower is undefined for negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("x86") == std::string::npos && lower.find("cpu") == std::string::npos &&
            lower.find("soc") == std::string::npos)
            continue;
        // Recorded before the reading is tried, so with an unreadable "cpu" zone 1 and a readable
        // "soc" zone 3 the result moves from zone 1 to zone 3 and stops there.
        found = zone;
        if (readable(zoneFile(zone, "temp"))) break;
    }
    return found;
}

// A monitor of a known CPU sensor wins at once; a monitor of a board sensor is a candidate
// that a later one replaces. The first missing name ends the search.
std::unique_ptr<thermalZoneGetter> findHwmon() {
    std::unique_ptr<thermalZoneGetter> candidate;
    for (int m = 0; m < 5; ++m) {
        auto raw = platform::readRouterFile(hwmonFile(m, "name"));
        if (!raw) break;
        std::string name(utils::trimByte(*raw, '\n'));
        if (startsWithAny(name, {"k8temp", "k10temp", "coretemp", "intel5500"})) {
            // Inputs are tried from 1 to 5; when none is readable the search goes on to the next
            // monitor and an earlier candidate is kept.
            for (int i = 1; i <= 5; ++i) {
                if (readable(hwmonFile(m, tempInput(i)))) {
                    log().Debugln("hwmonTemperature", name, m, i);
                    return std::make_unique<hwmonTemperature>(m, i);
                }
            }
        } else if (startsWithAny(name, {"it86", "it87", "via_cputemp"}) && readable(hwmonFile(m, tempInput(1)))) {
            log().Debugln("hwmonTemperature candidate", name, m, 1);
            candidate = std::make_unique<hwmonTemperature>(m, 1);
        }
    }
    return candidate;
}

}  // namespace

platform::Result<int64_t> thermalZoneTemperature::getCpuTemperature(const platform::Context&) const {
    return readMillidegrees(zoneFile(zoneName, "temp"));
}

platform::Result<int64_t> hwmonTemperature::getCpuTemperature(const platform::Context&) const {
    return readMillidegrees(hwmonFile(hwmon, tempInput(tempIdx)));
}

platform::Result<int64_t> autocoreTemperature::getCpuTemperature(const platform::Context& ctx) const {
    // The first figure that stands right before "°C".
    auto [out, err] = utils::BatchOutput(ctx,
                                         {platform::shellQuote(platform::sysPath("/sbin/cpuinfo")) +
                                          " | grep -Eom1 ' \\+?[0-9.]+°C' | head -1 | grep -Eom1 '[0-9.]+'"},
                                         0);
    // For " +48.5°C" the first grep keeps that piece and the last one cuts it to "48.5", which is
    // returned as 48. The head is needed because grep -o can print several matches from the one
    // line that -m1 allows.
    if (err) return platform::fail(err);
    std::string_view text = utils::trimByte(out, '\n');
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No number, or one no integer holds, reads as 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(std::fabs(value) < 9.2e18)) return 0;
    // The bound checked above keeps this cast defined, as 9.2e18 lies just under the int64_t
    // maximum.
    return static_cast<int64_t>(value);
}

std::unique_ptr<thermalZoneGetter> chooseTemperatureSource() {
    if (isExecutableFile(platform::sysPath("/sbin/cpuinfo"))) {
        log().Debugln("autocoreTemperature");
        return std::make_unique<autocoreTemperature>();
    }
    log().Debugln("arch", "aarch64");
    // Any name ends the choice here, even that of a CPU-like zone whose reading failed, so the
    // monitors are reached only when no zone qualifies.
    if (std::string zone = findThermalZone(); !zone.empty()) {
        log().Debugln("thermalZoneTemperature", zone);
        return std::make_unique<thermalZoneTemperature>(zone);
    }
    if (auto hwmon = findHwmon()) return hwmon;
    // Tried whatever the monitor's name is, and also when findHwmon stopped early at a missing
    // name.
    if (readable(hwmonFile(1, tempInput(1)))) {
        log().Debugln("hwmonTemperature default", 1, 1);
        return std::make_unique<hwmonTemperature>(1, 1);
    }
    log().Debugln("thermalZoneTemperature default", "thermal_zone0");
    return std::make_unique<thermalZoneTemperature>("thermal_zone0");
}

}  // namespace service
