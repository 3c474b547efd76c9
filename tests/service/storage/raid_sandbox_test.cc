// A member disk prepared with the real dd and parted on a disk image in the sandbox, and read
// back with the inventory's partition-table parser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/json/json.h"
#include "service/storage/inside_shell.h"
#include "service/storage/parted_info.h"
#include "service/storage/raid_create.h"
#include "service/storage/raid_member.h"
#include "service/storage/recorded_machine.h"
#include "support/background.h"
#include "support/sandbox.h"

namespace {

using storagetest::sh;
using testsupport::Sandbox;

constexpr const char* kRaidInside = "TV_RAID_SANDBOX_INSIDE";

using testsupport::kBg;

TEST(RaidSandbox, MemberDiskOnAnImage) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.setEnv(kRaidInside, "1");
    sb.addDisk("sdb", "64M");
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = sb.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=RaidSandbox.DISABLED_InsideMember*"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 1 test")) << r.out << r.err;
}

// Two disk images become members with the real tools, mdadm answers from a table and the
// array list is written by the uci stand-in. There is no md driver here, so the new array
// never shows and the format ends the creation.
TEST(RaidSandbox, CreateOnImages) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.setEnv(kRaidInside, "1");
    sb.addDisk("sdb", "1G");  // the inventory lists disks of 1 GB and more
    sb.addDisk("sdc", "1G");
    sb.fixture().write("/etc/config/mdadm",
                       "config mdadm\n\toption email 'root'\n\nconfig array\n\toption device '/dev/md9'\n"
                       "\toption uuid 'old'\n");
    sb.answer("lsblk", std::nullopt, {R"({"blockdevices":[
                 {"name":"sdb","size":1073741824,"type":"disk","path":"/dev/sdb","tran":"usb"},
                 {"name":"sdc","size":1073741824,"type":"disk","path":"/dev/sdc","tran":"usb"}]})"});
    sb.answer("mount", std::vector<std::string>{}, {""});
    sb.answer("block", std::vector<std::string>{"info"}, {""});
    sb.answer("findmnt", std::nullopt, {"", "", 1});
    const std::vector<std::string> create{"-C", "/dev/md0", "--run", "--quiet", "--assume-clean", "--homehost=any",
                                          "-n", "2",        "-l",    "1",       "/dev/sdb1",      "/dev/sdc1"};
    sb.answer("mdadm", create, {});
    sb.answer("mdadm", std::vector<std::string>{"-Ds"},
              {"ARRAY /dev/md0 metadata=1.2 name=nas:0 UUID=3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d\n"});
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = sb.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=RaidSandbox.DISABLED_InsideCreate*"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 1 test")) << r.out << r.err;

    std::vector<std::vector<std::string>> mdadm;
    for (const auto& call : sb.calls())
        if (call.at(0) == "mdadm") mdadm.emplace_back(call.begin() + 1, call.end());
    auto withCreate = std::vector<std::vector<std::string>>{create, {"-Ds"}};
    EXPECT_EQ(mdadm, withCreate);
    EXPECT_THAT(sb.unanswered(), testing::ElementsAre());
    EXPECT_EQ(sb.fixture().read("/etc/config/mdadm"),
              "\nconfig mdadm\n\toption email 'root'\n\nconfig array\n\toption device '/dev/md0'\n"
              "\toption uuid '3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d'\n\n");
}

// An old msdos table goes; one GPT partition flagged for RAID is left, from 16 MB (16,000,000
// bytes) to the end before the backup table.
TEST(RaidSandbox, DISABLED_InsideMemberPartition) {
    if (!std::getenv(kRaidInside)) GTEST_SKIP() << "runs inside the sandbox only";
    sh("parted -s /dev/sdb mklabel msdos mkpart primary ext4 2048s 40959s");
    EXPECT_FALSE(service::prepareMember(kBg, "/dev/sdb"));
    storagetest::TableProbe probe;
    auto disk = service::buildPartedInfo("sdb", false, sh("parted -s -m /dev/sdb unit s print free"), {}, probe);
    EXPECT_EQ(platform::json::marshal(disk).value(),
              R"({"childrens":[{"filesystem":"No FileSystem","isRaidOn":true,"name":"sdb1","number":1,)"
              R"("path":"/dev/sdb1","secEnd":131038,"secStart":31250,"sizeInt":"51091968","total":"48.7 MiB"}],)"
              R"("members":null,"name":"sdb","partLabelType":"GPT","path":"/dev/sdb","size":"64.0 MiB",)"
              R"("sizeInt":"67108864","tranName":"file"})");
    EXPECT_EQ(service::makeRaidPart(kBg, "").message(), "param missing");
}

TEST(RaidSandbox, DISABLED_InsideCreate) {
    if (!std::getenv(kRaidInside)) GTEST_SKIP() << "runs inside the sandbox only";
    auto got = service::raidCreate(kBg, {.DevicePaths = {"/dev/sdb", "/dev/sdc"}, .Level = "raid1"}, {}, {});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "partition not found: /dev/md0");
    for (const char* name : {"sdb", "sdc"}) {
        storagetest::TableProbe probe;
        auto disk = service::buildPartedInfo(name, false,
                                             sh(std::string("parted -s -m /dev/") + name + " unit s print"), {}, probe);
        ASSERT_TRUE(disk.Childrens);
        ASSERT_EQ(disk.Childrens->size(), 1u) << name;
        EXPECT_TRUE(disk.Childrens->front().IsRaidOn) << name;
        EXPECT_EQ(disk.PartLabelType, "GPT");
    }
}

}  // namespace
