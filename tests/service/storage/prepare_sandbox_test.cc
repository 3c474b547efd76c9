// Disk preparation with the real parted, mkfs.ext4 and dd on disk images in the sandbox,
// each read back with parted. Images have no partition devices, so a request that goes on
// to a new partition ends at its mkfs; what reached the image is what is checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "service/storage/disk_init.h"
#include "service/storage/inside_shell.h"
#include "service/storage/partition_format.h"
#include "support/background.h"
#include "support/sandbox.h"

namespace {

using storagetest::sh;
using testsupport::Sandbox;

constexpr const char* kPrepareInside = "TV_PREPARE_SANDBOX_INSIDE";

using testsupport::kBg;

std::string table(const std::string& dev) { return sh("parted -s -m " + dev + " unit s print"); }

std::string initRest(const std::string& body) {
    platform::io::StringReader r(body);
    auto got = service::NasDiskInitRest(kBg, r);
    return got ? "ok" : got.error().message();
}

std::string init(const std::string& body) {
    platform::io::StringReader r(body);
    auto got = service::NasDiskInit(kBg, r);
    return got ? "ok" : got.error().message();
}

TEST(PrepareSandbox, OnDiskImages) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.setEnv(kPrepareInside, "1");
    sb.addDisk("sdb", "64M");
    sb.addDisk("sdc", "1G");  // the inventory lists disks of 1 GB and more
    sb.addDisk("sdd", "1G");
    // What the machine says besides the images: nothing mounted, no UUIDs, no system disk.
    sb.answer("mount", std::vector<std::string>{}, {""});
    sb.answer("block", std::vector<std::string>{"info"}, {""});
    sb.answer("umount", std::nullopt, {"", "umount: not mounted.\n", 32});
    for (const char* dir : {"/overlay", "/rom", "/boot", "/"})
        sb.answer("findmnt", std::vector<std::string>{"-T", dir, "-o", "SOURCE"}, {"", "", 1});
    sb.answer("findmnt", std::nullopt, {"", "", 1});
    sb.answer("lsblk", std::nullopt, {R"({"blockdevices":[
                 {"name":"sdc","size":1073741824,"type":"disk","fstype":"ext4","uuid":"c0ffee","path":"/dev/sdc",
                  "tran":"usb"},
                 {"name":"sdd","size":1073741824,"type":"disk","path":"/dev/sdd","pttype":"gpt","tran":"usb"}]})"});
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = sb.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=PrepareSandbox.DISABLED_Inside*"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 3 tests")) << r.out << r.err;
    for (const auto& call : sb.calls()) EXPECT_NE(call.at(0), "reboot");
}

// The free area after a 16 MiB partition on a 64 MiB GPT image ends at sector 131038 (the
// backup table takes the last 33): the new partition spans 34816s to 129024s.
TEST(PrepareSandbox, DISABLED_InsideEndOfDiskPartition) {
    if (!std::getenv(kPrepareInside)) GTEST_SKIP() << "runs inside the sandbox only";
    sh("parted -s /dev/sdb mklabel gpt mkpart first ext4 2048s 34815s");
    EXPECT_EQ(initRest(R"({"name":"sdb","path":"/dev/sdb"})"), "格式化ext4失败/dev/sdb2");
    EXPECT_THAT(table("/dev/sdb"), testing::HasSubstr("\n2:34816s:129024s:94209s::UserData:;\n"));
}

TEST(PrepareSandbox, DISABLED_InsideFormatOfAWholeImage) {
    if (!std::getenv(kPrepareInside)) GTEST_SKIP() << "runs inside the sandbox only";
    auto got = service::NasDiskPartitionFormatByDevicePath(kBg, "/dev/sdc", {});
    ASSERT_FALSE(got) << "there is no busybox to mount with here";
    EXPECT_THAT(got.error().message(), testing::StartsWith("mount '/dev/sdc' '/mnt/data_sdc' failed: "));
    EXPECT_THAT(table("/dev/sdc"), testing::HasSubstr(":loop:"));
    EXPECT_THAT(table("/dev/sdc"), testing::HasSubstr("\n1:0s:2097151s:2097152s:ext4::;\n"));
}

TEST(PrepareSandbox, DISABLED_InsideWholeDiskInitialisation) {
    if (!std::getenv(kPrepareInside)) GTEST_SKIP() << "runs inside the sandbox only";
    // An old file system on the whole disk, and a byte past the first 32 MiB the wipe leaves.
    sh("mkfs.ext4 -q -F /dev/sdd && printf Z | dd of=/dev/sdd bs=1 seek=33554432 conv=notrunc status=none");
    EXPECT_EQ(init(R"({"name":"sdd","path":"/dev/sdd"})"), "格式化ext4失败/dev/sdd1");
    EXPECT_THAT(table("/dev/sdd"), testing::HasSubstr(":gpt:"));
    // "16M" is 16,000,000 bytes to parted, aligned down to 15 MiB; the end leaves the backup table.
    EXPECT_THAT(table("/dev/sdd"), testing::HasSubstr("\n1:30720s:2095103s:2064384s::primary:;\n"));
    EXPECT_EQ(sh("dd if=/dev/sdd bs=1 skip=33554432 count=1 status=none"), "Z");
}

}  // namespace
