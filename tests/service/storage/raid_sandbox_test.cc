// A member disk prepared with the real dd and parted on a disk image in the sandbox, and read
// back with the inventory's partition-table parser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/exec/exec.h"
#include "platform/json/json.h"
#include "service/storage/parted_info.h"
#include "service/storage/raid_member.h"
#include "service/storage/recorded_machine.h"
#include "support/sandbox.h"

namespace {

using testsupport::Sandbox;

constexpr const char* kInside = "TV_RAID_SANDBOX_INSIDE";

const platform::Context kBg = platform::Context::background();

std::string sh(const std::string& text) {
    auto out = platform::exec::run(kBg, platform::exec::Command::bash(text));
    EXPECT_FALSE(out.error) << text << ": " << out.err;
    return out.out;
}

TEST(RaidSandbox, MemberDiskOnAnImage) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.setEnv(kInside, "1");
    sb.addDisk("sdb", "64M");
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = sb.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=RaidSandbox.DISABLED_Inside*"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 1 test")) << r.out << r.err;
}

// An old msdos table goes; one GPT partition flagged for RAID is left, from 16 MB (16,000,000
// bytes) to the end before the backup table.
TEST(RaidSandbox, DISABLED_InsideMemberPartition) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    sh("parted -s /dev/sdb mklabel msdos mkpart primary ext4 2048s 40959s");
    EXPECT_FALSE(service::prepareMember(kBg, "/dev/sdb"));
    storagetest::TableProbe probe;
    auto disk =
        service::buildPartedInfo("sdb", false, sh("parted -s -m /dev/sdb unit s print free"), {}, probe);
    EXPECT_EQ(platform::json::marshal(disk).value(),
              R"({"childrens":[{"filesystem":"No FileSystem","isRaidOn":true,"name":"sdb1","number":1,)"
              R"("path":"/dev/sdb1","secEnd":131038,"secStart":31250,"sizeInt":"51091968","total":"48.7 MiB"}],)"
              R"("members":null,"name":"sdb","partLabelType":"GPT","path":"/dev/sdb","size":"64.0 MiB",)"
              R"("sizeInt":"67108864","tranName":"file"})");
    EXPECT_EQ(service::makeRaidPart(kBg, "").message(), "param missing");
}

}  // namespace
