// One disk's SMART reading and the smartd settings, from recorded outputs.
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/storage/recorded_machine.h"
#include "service/storage/smart_config.h"
#include "service/storage/smart_info.h"
#include "support/fixture_files.h"

namespace {

const char* kSata = R"(smartctl 7.3 2022-02-28 r5338 [aarch64-linux-5.15.137] (local build)
Copyright (C) 2002-22, Bruce Allen, Christian Franke, www.smartmontools.org

=== START OF INFORMATION SECTION ===
Model Family:     Western Digital Red
Device Model:     WDC WD20EFRX-68EUZN0
Serial Number:    WD-WCC4M1234567
Rotation Rate:    5400 rpm
SATA Version is:  SATA 3.0, 6.0 Gb/s (current: 3.0 Gb/s)
Power mode is:    ACTIVE or IDLE

=== START OF READ SMART DATA SECTION ===
SMART overall-health self-assessment test result: PASSED

SMART Attributes Data Structure revision number: 16
Vendor Specific SMART Attributes with Thresholds:
ID# ATTRIBUTE_NAME          FLAGS    VALUE WORST THRESH FAIL RAW_VALUE
  1 Raw_Read_Error_Rate     POSR-K   200   200   051    -    0
194 Temperature_Celsius     -O---K   114   104   000    -    36 (Min/Max 21/46)
  9 Power_On_Hours          -O--CK   072   072   000    -    20844
)";

const char* kNvme = R"(=== START OF INFORMATION SECTION ===
Model Number:                       Samsung SSD 970 EVO Plus 1TB
Serial Number:                      S4EWNX0R123456
NVMe Version:                       1.3
Temperature:                        99 Celsius

=== START OF SMART DATA SECTION ===
SMART overall-health self-assessment test result: FAILED!
- NVM subsystem reliability has been degraded

Temperature:                        41 Celsius
Available Spare:                    100%
)";

TEST(SmartOutput, Sections) {
    struct Case {
        const char* name;
        const char* out;
        std::string want;
    };
    const Case cases[] = {
        {"SATA: attribute 194 is the temperature", kSata,
         R"j({"health":"PASSED","rotaRate":"5400 rpm","sataVer":"SATA 3.0, 6.0 Gb/s (current: 3.0 Gb/s)",)j"
         R"("serial":"WD-WCC4M1234567","status":"ACTIVE","temp":"36°C"})"},
        {"NVMe: key lines in the data section, the later temperature wins", kNvme,
         R"({"health":"FAILED!","nvmeVer":"1.3","serial":"S4EWNX0R123456","temp":"41°C"})"},
        {"a sleeping disk prints no section", "smartctl 7.3\n\nDevice is in STANDBY mode, exit(2)\n", "{}"},
        {"a header inside the information section only ends it",
         "=== START OF INFORMATION SECTION ===\nSerial Number: A1\n=== START OF READ SMART DATA SECTION ===\n"
         "SMART overall-health self-assessment test result: PASSED\n",
         R"({"serial":"A1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        models::SmartInfo info;
        service::parseSmartOutput(c.out, info);
        EXPECT_EQ(platform::json::marshal(info).value(), c.want);
    }
}

// Whole outputs of smartctl 7.3 for the kinds of disk a router meets.
TEST(SmartOutput, RecordedDisks) {
    const std::pair<const char*, std::string> cases[] = {
        // The first health line wins; attribute 194 is the temperature, 190 is not.
        {"ata_failing.txt",
         R"j({"health":"FAILED!","rotaRate":"7200 rpm","sataVer":"SATA 3.1, 6.0 Gb/s (current: 6.0 Gb/s)",)j"
         R"("serial":"Z1F2ABCD","status":"IDLE_A","temp":"39°C"})"},
        // The data section's key lines: the composite temperature, not a sensor's.
        {"nvme.txt", R"({"health":"PASSED","nvmeVer":"1.3","serial":"S4EWNX0R654321","temp":"38°C"})"},
        // SCSI words differ: "Serial number", a health status line without "overall-health",
        // and no attribute table. Only the common keys are read.
        {"sas.txt", R"({"rotaRate":"7200 rpm","status":"ACTIVE"})"},
        // A sleeping disk is not woken, and its power mode is not taken from the notice.
        {"standby.txt", "{}"},
    };
    for (const auto& [file, want] : cases) {
        SCOPED_TRACE(file);
        models::SmartInfo info;
        service::parseSmartOutput(testsupport::fixtureFile(std::string("storage/smart/") + file), info);
        EXPECT_EQ(platform::json::marshal(info).value(), want);
    }
}

TEST(SmartOutput, IdentityFromThePartitionTable) {
    testsupport::FixtureTree fx;
    testsupport::FakeExecutor fake;
    storagetest::install(fake, {.parted = {{"sdb", "BYT;\n/dev/sdb:3907029168s:scsi:512:512:gpt:ATA WDC WD20EFRX:;\n"}},
                                .smartctl = {{"sdb", kSata}}});
    auto info = service::getSmartInfo(platform::Context::background(), "sdb");
    EXPECT_EQ(platform::json::marshal(info).value(),
              R"({"health":"PASSED","model":"ATA WDC WD20EFRX","name":"sdb","path":"/dev/sdb",)"
              R"j("rotaRate":"5400 rpm","sataVer":"SATA 3.0, 6.0 Gb/s (current: 3.0 Gb/s)",)j"
              R"("serial":"WD-WCC4M1234567","sizeStr":"1.8 TiB","status":"ACTIVE","temp":"36°C"})");
}

TEST(SmartConfig, ReadsTheWrittenFile) {
    struct Case {
        const char* name;
        const char* conf;
        bool running;
        std::string want;
    };
    const Case cases[] = {
        {"as written",
         "# Autogenerated, do not edit!\n# smartd state true\nDEFAULT -n standby\n"
         "/dev/sda -W 4,0,45\n/dev/sda -a -s L/../../7/03\n/dev/sdb -a -s X/01/15/./23\n",
         false,
         R"({"devices":[{"devicePath":"/dev/sda","tmpDiff":4,"tmpMax":45}],)"
         R"("global":{"enable":true,"powermode":"standby"},"tasks":[)"
         R"({"devicePath":"/dev/sda","type":"long","month":"*","dayPerMonth":"*","dayPerWeek":"7","hour":"03"},)"
         R"({"devicePath":"/dev/sdb","month":"01","dayPerMonth":"15","dayPerWeek":"*","hour":"23"}]})"},
        {"the state line overrides the running daemon", "# smartd state false\n", true,
         R"({"devices":null,"global":{},"tasks":null})"},
        {"no state line: whether smartd runs", "DEFAULT -n never\n", true,
         R"({"devices":null,"global":{"enable":true,"powermode":"never"},"tasks":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::json::marshal(service::parseSmartConfig(c.conf, c.running)).value(), c.want);
    }
}

TEST(SmartConfig, MissingFile) {
    testsupport::FixtureTree fx;
    auto r = service::SmartGetConfig(platform::Context::background());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "smartd.conf文件不存在");
}

}  // namespace
