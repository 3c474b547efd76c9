/*
 * Checks where the CPU temperature is read from and how the reading is converted. Fixture files
 * imitate a board's thermal zones, hardware monitors and /sbin/cpuinfo; chooseTemperatureSource
 * picks a source from them, and describe turns that source into text for the tables. Other tests
 * build the sources directly and read them, and the last goes through the backend to the final
 * reply.
 */
#include "service/system/temperature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/json/writer.h"
#include "service/core/service_backend.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string kZone = "/sys/class/thermal/thermal_zone";
const std::string kHwmon = "/sys/class/hwmon/hwmon";

// Which source was chosen, in a form a table can hold.
std::string describe(const service::thermalZoneGetter& source) {
    // The casts reveal the concrete type behind the interface; an unknown or null result of all
    // three casts ends in "?", which matches no table row.
    if (auto* z = dynamic_cast<const service::thermalZoneTemperature*>(&source)) return "zone " + z->zoneName;
    if (auto* h = dynamic_cast<const service::hwmonTemperature*>(&source))
        return "hwmon " + std::to_string(h->hwmon) + " " + std::to_string(h->tempIdx);
    if (dynamic_cast<const service::autocoreTemperature*>(&source)) return "autocore";
    return "?";
}

// Zone 0 is tried first, then zones whose type matches, then the monitors, then fixed fallbacks.
// With zones 1, 3 and 8 matching but unreadable, zone 3 is taken, so zone 8 lies beyond the
// search. Monitors may have no gap: with no name for monitor 2, the coretemp at 3 is not reached.
// A known CPU monitor beats a board sensor found earlier, while among board sensors a later one
// replaces an earlier one.
TEST(TemperatureSource, ChoiceFollowsTheBoardsFiles) {
    struct Case {
        const char* name;
        Files files;
        std::string want;
    };
    const Case cases[] = {
        {"zone 0 readable", {{kZone + "0/temp", "40000\n"}}, "zone thermal_zone0"},
        {"a readable CPU zone after zone 0 failed",
         {{kZone + "0/type", "cpu\n"},
          {kZone + "1/type", "gpu-thermal\n"},
          {kZone + "1/temp", "1\n"},
          {kZone + "2/type", "cpu-thermal\n"},
          {kZone + "2/temp", "2\n"},
          {kZone + "3/type", "soc\n"},
          {kZone + "3/temp", "3\n"}},
         "zone thermal_zone2"},
        {"matching zones none readable: the last one",
         {{kZone + "1/type", "SoC-Thermal\n"}, {kZone + "3/type", "x86_pkg_temp\n"}, {kZone + "8/type", "cpu\n"}},
         "zone thermal_zone3"},
        {"a known CPU monitor takes its first readable input",
         {{kHwmon + "0/name", "coretemp\n"}, {kHwmon + "0/temp2_input", "1"}, {kHwmon + "0/temp3_input", "1"}},
         "hwmon 0 2"},
        {"a known CPU monitor without inputs is passed over",
         {{kHwmon + "0/name", "k10temp\n"}, {kHwmon + "1/name", "coretemp"}, {kHwmon + "1/temp5_input", "1"}},
         "hwmon 1 5"},
        {"the last board-sensor candidate wins",
         {{kHwmon + "0/name", "acpitz\n"},
          {kHwmon + "0/temp1_input", "1"},
          {kHwmon + "1/name", "it87\n"},
          {kHwmon + "1/temp1_input", "1"},
          {kHwmon + "2/name", "nvme\n"},
          {kHwmon + "3/name", "it86\n"},
          {kHwmon + "3/temp1_input", "1"}},
         "hwmon 3 1"},
        {"a CPU monitor replaces a candidate",
         {{kHwmon + "0/name", "it87"},
          {kHwmon + "0/temp1_input", "1"},
          {kHwmon + "1/name", "coretemp"},
          {kHwmon + "1/temp1_input", "1"}},
         "hwmon 1 1"},
        {"a candidate needs temp1",
         {{kHwmon + "0/name", "via_cputemp"}, {kHwmon + "0/temp2_input", "1"}},
         "zone thermal_zone0"},
        {"a missing name ends the search; then monitor 1 input 1",
         {{kHwmon + "0/name", "acpitz"},
          {kHwmon + "1/name", "nvme"},
          {kHwmon + "1/temp1_input", "1"},
          {kHwmon + "3/name", "coretemp"},
          {kHwmon + "3/temp1_input", "1"}},
         "hwmon 1 1"},
        {"nothing at all", {}, "zone thermal_zone0"},
        {"a non-executable cpuinfo is ignored", {{"/sbin/cpuinfo", "#!/bin/sh\n"}}, "zone thermal_zone0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree tree;
        // Files are written without the executable bit here, which the cpuinfo case relies on.
        for (const auto& [path, content] : c.files) tree.write(path, content);
        // The chosen source lives only until the end of this statement; describe returns its own
        // string, so nothing refers to it afterwards.
        EXPECT_EQ(describe(*service::chooseTemperatureSource()), c.want);
    }
}

TEST(TemperatureSource, ExecutableCpuinfoWinsOverZones) {
    testsupport::FixtureTree tree;
    // Mode 0755 is what makes this file count; zone 0 is readable as well, so it would be chosen
    // otherwise.
    tree.write("/sbin/cpuinfo", "#!/bin/sh\n", 0755);
    tree.write(kZone + "0/temp", "40000\n");
    EXPECT_EQ(describe(*service::chooseTemperatureSource()), "autocore");
}

TEST(TemperatureSource, FileReadings) {
    struct Case {
        const char* content;
        int64_t want;
    };
    // Files hold thousandths of a degree, and the division cuts towards zero: -45999 gives -45 and
    // -500 gives 0. Surrounding line breaks and a plus sign are accepted. Text that is not one
    // whole number, such as "45 678", reads as 0 without an error.
    const Case cases[] = {{"45678\n", 45}, {"\n-500\n", 0}, {"-45999", -45}, {"+1000", 1},
                          {"hot\n", 0},    {"45 678", 0},   {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        testsupport::FixtureTree tree;
        tree.write(kZone + "4/temp", c.content);
        // Numbers other than 0 and 1 show that both arguments reach the path: monitor 2 and input
        // 3 mean hwmon2/temp3_input.
        tree.write(kHwmon + "2/temp3_input", c.content);
        auto zone = service::thermalZoneTemperature("thermal_zone4").getCpuTemperature(platform::Context::background());
        auto hwmon = service::hwmonTemperature(2, 3).getCpuTemperature(platform::Context::background());
        ASSERT_TRUE(zone.has_value()) << zone.error().message();
        ASSERT_TRUE(hwmon.has_value()) << hwmon.error().message();
        EXPECT_EQ(*zone, c.want);
        EXPECT_EQ(*hwmon, c.want);
    }
    testsupport::FixtureTree empty;
    // A file that is not there is an error, unlike one whose content cannot be parsed.
    EXPECT_FALSE(service::thermalZoneTemperature("thermal_zone0").getCpuTemperature(platform::Context::background()));
}

// The board command runs for real: a fixture script through bash, grep and head.
TEST(TemperatureSource, CpuinfoOutput) {
    struct Case {
        const char* output;
        int64_t want;
        bool fails;
    };
    // The first figure directly followed by °C counts, cut to whole degrees. So 52.8°C gives 52
    // and the critical 105.0°C after it is ignored, while "52.8 C" lacks the sign and the later
    // 51°C is taken.
    const Case cases[] = {
        {"CPU: +52.8°C (crit = +105.0°C)", 52, false},
        {"cpu temp 48°C\nboard 60°C", 48, false},
        {"temperature 52.8 C, 51°C", 51, false},
        {"CPU: 1.5GHz", 0, true},  // grep finds nothing: the run fails, and reads 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        testsupport::FixtureTree tree;
        // The output is placed between single quotes in the script, so a case must not contain one
        // itself; line breaks are fine.
        tree.write("/sbin/cpuinfo", std::string("#!/bin/sh\nprintf '%s\\n' '") + c.output + "'\n", 0755);
        auto got = service::autocoreTemperature().getCpuTemperature(platform::Context::background());
        EXPECT_EQ(got.has_value(), !c.fails);
        EXPECT_EQ(got.value_or(0), c.want);
    }
}

TEST(ServiceBackend, CpuTemperatureReply) {
    testsupport::FixtureTree tree;
    tree.write(kZone + "0/temp", "45678\n");
    // The construction ends with the DHNS set-up, which may run commands.
    testsupport::FakeExecutor fake;
    fake.on([](const platform::exec::Command&) { return true; }, {});
    auto s = service::NewServiceBackend();
    EXPECT_EQ(platform::json::marshal(s->GetSystemCpuTemperature(platform::Context::background())).value(),
              R"({"result":{"temperature":45}})");
    // A reading that fails is 0, which the reply leaves out.
    std::filesystem::remove(tree.path(kZone + "0/temp"));
    // The same backend is asked again, so this also shows that the earlier 45 is not kept.
    EXPECT_EQ(platform::json::marshal(s->GetSystemCpuTemperature(platform::Context::background())).value(),
              R"({"result":{}})");
}

}  // namespace
