// The mdadm array list: rebuilt from the running arrays, or from the RAID members the
// block devices carry, always written whole.
#include "service/storage/raid_config.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "service/storage/raid_machine.h"
#include "support/background.h"

namespace {

using storagetest::addArray;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::Reply;

using testsupport::kBg;

// Takes UUID, not UUID_SUB, from lines whose TYPE is exactly linux_raid_member. The hyphens go and
// the digits are regrouped in eights: 3B7C1A2E-4F5D-6A7B-8C9D-0E1F2A3B4C5D becomes
// 3B7C1A2E:4F5D6A7B:8C9D0E1F:2A3B4C5D, with its letter case kept. sdc1 and sdd1 share a UUID and
// yield one entry; sdf1's four digits are too short and are dropped.
TEST(RaidMemberUuids, MdadmFormSortedOnce) {
    const std::string blockInfo =
        "/dev/sda1: UUID=\"1234-ABCD\" TYPE=\"vfat\"\n"
        "/dev/sdc1: UUID=\"f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f\" UUID_SUB=\"11111111-2222-3333-4444-555555555555\" "
        "LABEL=\"nas:1\" TYPE=\"linux_raid_member\"\n"
        "/dev/sdb1: UUID=\"3B7C1A2E-4F5D-6A7B-8C9D-0E1F2A3B4C5D\" TYPE=\"linux_raid_member\" PARTUUID=\"00-01\"\n"
        "/dev/sdd1: UUID=\"f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f\" TYPE=\"linux_raid_member\"\n"
        "/dev/sde1: UUID=\"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\" TYPE=\"linux_raid_member_x\"\n"
        "/dev/sdf1: UUID=\"0123\" TYPE=\"linux_raid_member\"\n"
        "/dev/md0: UUID=\"99999999-8888-7777-6666-555555555555\" TYPE=\"ext4\"\n";
    EXPECT_THAT(service::raidMemberUuids(blockInfo),
                ElementsAre("3B7C1A2E:4F5D6A7B:8C9D0E1F:2A3B4C5D", "f0e1d2c3:b4a59687:78695a4b:3c2d1e0f"));
    EXPECT_THAT(service::raidMemberUuids(""), ElementsAre());
}

// Adds nothing to the shared machine; it gives these tests their own suite name, with fx_ for
// files and fake_ for commands.
class RaidConfig : public storagetest::RaidMachine {};

TEST_F(RaidConfig, RebuiltFromTheRunningArrays) {
    // Two recorded sections, so two deletions are expected. Both name index 0, because uci
    // renumbers the unnamed sections after each delete and the second one moves to the front.
    fx_.write("/etc/config/mdadm",
              "config mdadm\n\nconfig array\n\toption uuid 'a'\n\nconfig array\n\toption uuid 'b'\n");
    // The lines vary on purpose: one has a name field and the other has none, and a device path
    // may be a name under /dev/md/. The INACTIVE-ARRAY line must not be recorded.
    fake_.onScript("mdadm -Ds", {"ARRAY /dev/md0 metadata=1.2 name=nas:0 UUID=3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d\n"
                                 "ARRAY /dev/md/nas:1 metadata=1.2 UUID=f0e1d2c3:b4a59687:78695a4b:3c2d1e0f\n"
                                 "INACTIVE-ARRAY /dev/md127 metadata=1.2 UUID=00000000:00000000:00000000:00000001\n"});
    fake_.on([](const platform::exec::Command&) { return true; }, {});
    // An Error converts to true when it holds a failure, so false means that the rebuild
    // succeeded.
    EXPECT_FALSE(service::gen_mdadm_config(kBg));
    // scripts() is compared here, so the scan is part of the checked order: old entries out, scan,
    // one addition per array, then a single commit before the service is enabled.
    EXPECT_THAT(fake_.scripts(), ElementsAre("uci del mdadm.@array[0]", "uci del mdadm.@array[0]", "mdadm -Ds",
                                             addArray("/dev/md0", "3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d"),
                                             addArray("/dev/md/nas:1", "f0e1d2c3:b4a59687:78695a4b:3c2d1e0f"),
                                             "uci commit mdadm", "/etc/init.d/mdadm enable"));
}

TEST_F(RaidConfig, RebuildFailures) {
    struct Case {
        const char* name;
        const char* failing;  // the command that fails; null: none
        bool noPackage;
        const char* want;
        std::vector<std::string> ran;
    };
    // Named so that its c_str() in the table below stays valid, and so that the scripted failure
    // and the expected command are the same text.
    const std::string added = addArray("/dev/md0", "3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d");
    // The lists end at the failing command, so `uci commit` is never reached and the rebuilt list
    // is not committed. Without the configuration file nothing runs at all.
    const Case cases[] = {
        {"no mdadm package", nullptr, true, "获取mdadm配置文件失败", {}},
        {"a delete fails", "uci del mdadm.@array[0]", false, "删除mdadm配置失败", {"uci del mdadm.@array[0]"}},
        {"the scan fails", "mdadm -Ds", false, "mdadm -Ds 命令出错", {"uci del mdadm.@array[0]", "mdadm -Ds"}},
        {"an addition fails",
         added.c_str(),
         false,
         "添加mdadm配置失败",
         {"uci del mdadm.@array[0]", "mdadm -Ds", added}},
    };
    // Each case has its own files and executor, so the commands recorded by one do not count in
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree fx;
        if (!c.noPackage) fx.write("/etc/config/mdadm", "config array\n\toption uuid 'a'\n");
        testsupport::FakeExecutor fake;
        // Registered before the successful scan below: when the failing command is `mdadm -Ds`
        // itself, both rules match and the first one answers.
        if (c.failing) fake.onScript(c.failing, {"", "", 1});
        fake.onScript("mdadm -Ds", {"ARRAY /dev/md0 metadata=1.2 UUID=3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d\n"});
        fake.on([](const platform::exec::Command&) { return true; }, {});
        auto e = service::gen_mdadm_config(kBg);
        EXPECT_EQ(e.message(), c.want);
        EXPECT_THAT(fake.scripts(), ElementsAreArray(c.ran));
    }
}

// md0 exists, so the two member UUIDs become md1 and md2; md3 exists too, the third is md4.
TEST_F(RaidConfig, AutofixNumbersTheMembersAfterEachOther) {
    // Numbers are handed out in the order of the sorted UUIDs, not of the devices: 3b7c… gets md1,
    // a0e1… from sdd1 gets md2, and f0e1… from sdc1 skips the existing md3. No node is created
    // between the additions, so the search must continue after the last number given, or md1 would
    // be handed out again.
    fx_.write("/dev/md3", "");
    fake_.onScript("block info",
                   {"/dev/sdb1: UUID=\"3b7c1a2e-4f5d-6a7b-8c9d-0e1f2a3b4c5d\" TYPE=\"linux_raid_member\"\n"
                    "/dev/sdc1: UUID=\"f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f\" TYPE=\"linux_raid_member\"\n"
                    "/dev/sdd1: UUID=\"a0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f\" TYPE=\"linux_raid_member\"\n"});
    fake_.on([](const platform::exec::Command&) { return true; }, {});
    EXPECT_FALSE(service::RaidAutoFix(kBg));
    EXPECT_THAT(fake_.scripts(), ElementsAre("block info", "uci del mdadm.@array[0]",
                                             addArray("/dev/md1", "3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d"),
                                             addArray("/dev/md2", "a0e1d2c3:b4a59687:78695a4b:3c2d1e0f"),
                                             addArray("/dev/md4", "f0e1d2c3:b4a59687:78695a4b:3c2d1e0f"),
                                             "uci commit mdadm", "/etc/init.d/mdadm restart"));
}

TEST_F(RaidConfig, AutofixStopsWhenNoArrayNumberIsFree) {
    // Takes every number the search considers, 0 to 126. The member then gets no entry, but the
    // old one is still deleted, the list committed and the call ends without an error.
    for (int n = 0; n <= 126; ++n) fx_.write("/dev/md" + std::to_string(n), "");
    fake_.onScript("block info",
                   {"/dev/sdb1: UUID=\"3b7c1a2e-4f5d-6a7b-8c9d-0e1f2a3b4c5d\" TYPE=\"linux_raid_member\"\n"});
    fake_.on([](const platform::exec::Command&) { return true; }, {});
    EXPECT_FALSE(service::RaidAutoFix(kBg));
    EXPECT_THAT(fake_.scripts(),
                ElementsAre("block info", "uci del mdadm.@array[0]", "uci commit mdadm", "/etc/init.d/mdadm restart"));
}

// A failing `block info` has its own message; empty output and output with no RAID member share
// the other one. Each message must be both printed and returned.
TEST_F(RaidConfig, AutofixFailuresPrintTheirMessage) {
    struct Case {
        Reply block;
        const char* want;
    };
    const Case cases[] = {
        {{"", "block: no such command\n", 127}, "获取raid分区信息失败"},
        {{""}, "没有raid分区"},
        {{"/dev/sdb1: UUID=\"1234\" TYPE=\"ext4\"\n"}, "没有raid分区"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        testsupport::FakeExecutor fake;
        fake.onScript("block info", c.block);
        // Standard output fully buffered, as it is when the service's output goes to a log:
        // the line must be on the descriptor when the call returns, not at the process's end.
        std::fflush(stdout);
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        // Non-blocking, so that if nothing was printed the read below returns at once with an
        // error and `printed` stays empty, instead of hanging the test.
        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
        // Keeps the real standard output open while descriptor 1 points at the pipe; it is put
        // back further down.
        int saved = ::dup(STDOUT_FILENO);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        auto e = service::RaidAutoFix(kBg);
        char buf[256];
        // The read must come before the flush below, because flushing first would push out a line
        // the service had left in the buffer and the check would pass wrongly.
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        std::string printed = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        // Text still in the buffer goes into the pipe while descriptor 1 points there, so it can't
        // appear in the real output after the switch back.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        for (int fd : {saved, pipeFds[0], pipeFds[1]}) ::close(fd);
        // Goes back to line buffering on a terminal and full buffering elsewhere, so later tests'
        // output appears as usual.
        std::setvbuf(stdout, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
        EXPECT_EQ(printed, std::string(c.want) + "\n");
        EXPECT_EQ(e.message(), c.want);
        EXPECT_THAT(fake.scripts(), ElementsAre("block info")) << "the array list stays as it was";
    }
}

}  // namespace
