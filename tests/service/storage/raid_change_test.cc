// Changing a running array: members added, replaced and removed, the array deleted, its
// detail shown; and the requests refused before mdadm, parted or dd runs.
#include "service/storage/raid_change.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/json/json.h"
#include "service/core/request_body.h"
#include "service/storage/raid_delete.h"
#include "service/storage/raid_machine.h"
#include "support/background.h"

namespace {

using storagetest::erase;
using storagetest::raidPart;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::Reply;

using testsupport::kBg;

using Op = std::function<platform::Error(platform::io::Reader&)>;

// The operations as their routes call them, without the wait for the kernel.
platform::Error addOp(platform::io::Reader& body) {
    models::RaidRecoverRequest req;
    if (auto e = service::getBody(req, body)) return e;
    return service::raidAdd(kBg, req, {});
}
// Reads the same request type as addOp but calls raidRecover, which also looks at
// checkRaidPartition.
platform::Error recoverOp(platform::io::Reader& body) {
    models::RaidRecoverRequest req;
    if (auto e = service::getBody(req, body)) return e;
    return service::raidRecover(kBg, req, {});
}
platform::Error removeOp(platform::io::Reader& body) { return service::RaidPostRemove(kBg, body); }
platform::Error deleteOp(platform::io::Reader& body) { return service::RaidPostDelete(kBg, body); }
// Drops the detail text and keeps just success or the error, so that this read fits the Op
// signature shared with the changing operations. DetailIsMdadmsOutput checks the text itself.
platform::Error detailOp(platform::io::Reader& body) {
    auto got = service::RaidPostDetail(kBg, body);
    return got ? platform::Error() : got.error();
}

// Fixture files only; each case brings its own recording executor.
class RaidChange : public storagetest::RaidMachine {
protected:
    // One request with a scripted answer and its expected outcome. `want` is the error message, or
    // "ok" when the operation returns no error; `changes` lists the changing commands in the order
    // they must run.
    struct Case {
        // A borrowed pointer: a case built from a std::string needs that string to stay alive
        // until expectRuns has finished.
        const char* body;
        Reply answer;  // for the command that starts with `answered`
        std::string want;
        std::vector<std::string> changes;
    };
    // Runs one request against a fresh executor. Where two rules match a command, the one
    // registered first answers, so the case's own answer goes in first, then the machine's
    // readings, then the catch-all. In another order the scripted failure could be hidden by a
    // general success.
    void expectRuns(const Op& op, const std::string& answered, const Case& c, const std::string& mounts = "") {
        SCOPED_TRACE(c.body);
        testsupport::FakeExecutor fake;
        // Matches by prefix, so a case can name a command without spelling out its arguments. The
        // captured reference is good for the whole run because `answered` outlives `fake`.
        fake.on([&](const platform::exec::Command& cmd) { return testsupport::scriptOf(cmd).starts_with(answered); },
                c.answer);
        storagetest::installRaid(fake, "", mounts);
        // Lets the remaining commands succeed with empty output. It has to come last, since it
        // matches everything and would otherwise answer the machine's readings with nothing.
        fake.on([](const platform::exec::Command&) { return true; }, {});
        platform::io::StringReader r(c.body);
        auto e = op(r);
        EXPECT_EQ(e ? e.message() : "ok", c.want);
        // The match is exact in order and number, so one extra command after a failure breaks the
        // test just as a missing one does.
        EXPECT_THAT(storagetest::changesOf(fake), ElementsAreArray(c.changes));
    }
};

// The count is capped at 255: "256" and a twenty-digit number both give 255. Text that is not
// digits from end to end gives 0, including a sign ("+3") or a trailing space ("3 ").
TEST(RaidActiveDevices, AByteOfDetail) {
    const std::pair<const char*, unsigned> cases[] = {
        {"2", 2}, {"0", 0},  {"255", 255}, {"256", 255}, {"99999999999999999999", 255},
        {"x", 0}, {"-1", 0}, {"+3", 0},    {"3 ", 0},    {"", 0}};
    for (const auto& [text, want] : cases) EXPECT_EQ(service::activeDevices({{"Active Devices", text}}), want) << text;
    // A missing "Active Devices" key counts as 0; "Raid Devices" is not taken in its place.
    EXPECT_EQ(service::activeDevices({{"Raid Devices", "4"}}), 0u);
}

// md0 has two members, so adding one must grow it to `-n 3`. The partition name depends on the
// disk: sdb gives sdb1, while nvme0n1 ends in a digit and gives nvme0n1p1. When `mdadm -a` fails,
// the grow must not run, and mdadm's error text, newline included, ends up in the message.
TEST_F(RaidChange, AddPreparesTheDiskAddsItsPartitionAndGrows) {
    const Case cases[] = {
        {R"({"path":"/dev/md0","memberPath":"/dev/sdb"})",
         {},
         "ok",
         {erase("/dev/sdb"), raidPart("/dev/sdb"), "mdadm -a '/dev/md0' '/dev/sdb1'", "mdadm -G '/dev/md0' -n 3"}},
        {R"({"path":"/dev/md0","memberPath":"/dev/nvme0n1"})",
         {},
         "ok",
         {erase("/dev/nvme0n1"), raidPart("/dev/nvme0n1"), "mdadm -a '/dev/md0' '/dev/nvme0n1p1'",
          "mdadm -G '/dev/md0' -n 3"}},
        {R"({"path":"/dev/md0","memberPath":"/dev/sdb"})",
         {"", "mdadm: add new device failed for /dev/sdb1 as 2: Invalid argument\n", 1},
         "扩充成员失败 mdadm: add new device failed for /dev/sdb1 as 2: Invalid argument\n",
         {erase("/dev/sdb"), raidPart("/dev/sdb"), "mdadm -a '/dev/md0' '/dev/sdb1'"}},
    };
    for (const auto& c : cases) expectRuns(addOp, "mdadm -a ", c);
}

// sdc holds one partition flagged for RAID; sdb has none.
TEST_F(RaidChange, RecoverReusesAFlaggedPartitionOnlyWhenAsked) {
    // The command that adds sdc1. The successful sdc cases expect it too; the last case also
    // expects it inside the message, where recovery reports the command and not mdadm's own error
    // text.
    const std::string failed = "mdadm -a '/dev/md0' '/dev/sdc1'";
    const Case cases[] = {
        {R"({"path":"/dev/md0","memberPath":"/dev/sdc","checkRaidPartition":true})", {}, "ok", {failed}},
        {R"({"path":"/dev/md0","memberPath":"/dev/sdc"})", {}, "ok", {erase("/dev/sdc"), raidPart("/dev/sdc"), failed}},
        {R"({"path":"/dev/md0","memberPath":"/dev/sdb","checkRaidPartition":true})",
         {},
         "ok",
         {erase("/dev/sdb"), raidPart("/dev/sdb"), "mdadm -a '/dev/md0' '/dev/sdb1'"}},
        {R"({"path":"/dev/md0","memberPath":"/dev/sdc","checkRaidPartition":true})",
         {"", "mdadm: /dev/sdc1 not large enough\n", 1},
         "恢复失败 " + failed,
         {failed}},
    };
    for (const auto& c : cases) expectRuns(recoverOp, "mdadm -a ", c);
}

TEST_F(RaidChange, RemoveFailsThenRemovesTheMember) {
    // Both steps go to the shell as one script, so they appear as a single entry in the recorded
    // changes. The member is marked failed first because mdadm does not remove an active member.
    const std::string script =
        "mdadm --manage '/dev/md0' --fail '/dev/sdg1'\nmdadm --manage '/dev/md0' --remove '/dev/sdg1'\n";
    const Case cases[] = {
        {R"({"path":"/dev/md0","memberPath":"/dev/sdg1"})", {}, "ok", {script}},
        {R"({"path":"/dev/md0","memberPath":"/dev/sdg1"})",
         {"", "mdadm: set device faulty failed\n", 1},
         "删除成员失败",
         {script}},
    };
    for (const auto& c : cases) expectRuns(removeOp, "mdadm --manage ", c);
}

// md0 holds its file system on the whole array, mounted at /mnt/raid.
TEST_F(RaidChange, DeleteUnmountsStopsClearsAndRecordsStepByStep) {
    // The parts are joined by `&&`, so the superblocks are cleared only after the array has
    // stopped. The devices follow the order of the request's members.
    const std::string stop =
        "mdadm --stop '/dev/md0' && mdadm --remove '/dev/md0' && mdadm --zero-superblock '/dev/sdf1' '/dev/sdg1'";
    // Kept in a named string because each case below stores its c_str(); a temporary would leave
    // those pointers dangling before the loop runs.
    const std::string body = R"({"path":"/dev/md0","members":["/dev/sdf1","/dev/sdg1"],"mountPath":"/mnt/raid"})";
    // Without this line md0 counts as unmounted, and the same mountPath is refused, as
    // RefusalsRunNothing shows.
    const std::string mounted = "/dev/md0 on /mnt/raid type ext4 (rw)\n";
    struct DeleteCase {
        std::string answered;
        Case c;
    };
    // Each failing case cuts the sequence at its own step: a busy file system leaves the array
    // running, and a failed stop leaves the node and the recorded list alone. A failed scan comes
    // after the array is gone and the old entry deleted, and ends before `uci commit`. The umount
    // and stop messages carry the exit status, such as 32, not the command's error text.
    const DeleteCase cases[] = {
        {"mdadm --stop ",
         {body.c_str(),
          {},
          "ok",
          {"umount '/mnt/raid'", stop, "rm '/dev/md0'", "uci del mdadm.@array[0]", "mdadm -Ds", "uci commit mdadm",
           "/etc/init.d/mdadm enable"}}},
        {"umount ",
         {body.c_str(),
          {"", "umount: /mnt/raid: target is busy.\n", 32},
          "卸载磁盘失败exit status 32",
          {"umount '/mnt/raid'"}}},
        {"mdadm --stop ",
         {body.c_str(),
          {"", "mdadm: Cannot get exclusive access to /dev/md0\n", 1},
          "raid删除失败exit status 1",
          {"umount '/mnt/raid'", stop}}},
        {"mdadm -Ds",
         {body.c_str(),
          {"", "", 1},
          "mdadm -Ds 命令出错",
          {"umount '/mnt/raid'", stop, "rm '/dev/md0'", "uci del mdadm.@array[0]", "mdadm -Ds"}}},
    };
    for (const auto& dc : cases) expectRuns(deleteOp, dc.answered, dc.c, mounted);
}

// /proc/mdstat lists no member of an inactive array in place of its level, and still names it.
TEST_F(RaidChange, AnInactiveArraysFirstMemberIsItsOwn) {
    // In this line sdx1 stands where an active array has its level. Both operations below must
    // still accept it as md127's member instead of answering "invalid member".
    fx_.write("/proc/mdstat", storagetest::kMdstat + "md127 : inactive sdx1[0](S)\n      1953382488 blocks\n");
    const std::string stop =
        "mdadm --stop '/dev/md127' && mdadm --remove '/dev/md127' && mdadm --zero-superblock "
        "'/dev/sdx1'";
    // No mountPath is given, so no umount is expected. The scan answers with empty output, so no
    // array is added, yet the emptied list is still committed.
    expectRuns(deleteOp, "mdadm -Ds",
               {R"({"path":"/dev/md127","members":["/dev/sdx1"]})",
                {},
                "ok",
                {stop, "rm '/dev/md127'", "uci del mdadm.@array[0]", "mdadm -Ds", "uci commit mdadm",
                 "/etc/init.d/mdadm enable"}});
    const std::string remove =
        "mdadm --manage '/dev/md127' --fail '/dev/sdx1'\nmdadm --manage '/dev/md127' "
        "--remove '/dev/sdx1'\n";
    expectRuns(removeOp, "mdadm --manage", {R"({"path":"/dev/md127","memberPath":"/dev/sdx1"})", {}, "ok", {remove}});
}

TEST_F(RaidChange, DetailIsMdadmsOutput) {
    testsupport::FakeExecutor fake;
    // mdadm's error text for md1 must not reach the caller; the message checked at the end is a
    // fixed one.
    fake.onScript("mdadm -D '/dev/md1'", {"", "mdadm: cannot open /dev/md1: No such file or directory\n", 1});
    fake.onScript("mdadm -D '/dev/md0'", {"/dev/md0:\n     Raid Level : raid1\n"});
    platform::io::StringReader r(R"({"path":"/dev/md0"})");
    auto got = service::RaidPostDetail(kBg, r);
    ASSERT_TRUE(got) << got.error().message();
    // In the raw string `\n` is a backslash and an n, the JSON escape for the line breaks that
    // mdadm printed. The spacing of the output is kept as well.
    EXPECT_EQ(platform::json::marshal(*got).value(), R"({"result":{"detail":"/dev/md0:\n     Raid Level : raid1\n"}})");
    platform::io::StringReader missing(R"({"path":"/dev/md1"})");
    got = service::RaidPostDetail(kBg, missing);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "获取raid详情失败");
}

// md0's members are sdf1 and sdg1; sda is the system disk, sde is mounted at /mnt/e.
TEST_F(RaidChange, RefusalsRunNothing) {
    // Each row carries its operation, so one table covers all five and shows that they share the
    // same messages.
    struct Refusal {
        Op op;
        const char* body;
        const char* want;
    };
    // The array path must match exactly: a trailing space is enough to refuse it. Adding takes a
    // free whole disk, while removing takes the member partition, so /dev/sdf is refused for both
    // although sdf1 belongs to md0. Values such as "-h" and "--zero-superblock" would be read by
    // mdadm as options. Deleting needs a member list that is not empty and holds only md0's own
    // members.
    const Refusal cases[] = {
        {addOp, R"({"path":"/dev/md9","memberPath":"/dev/sdb"})", "invalid raid path"},
        {addOp, R"({"path":"/dev/md0 ","memberPath":"/dev/sdb"})", "invalid raid path"},
        {addOp, R"({"memberPath":"/dev/sdb"})", "invalid raid path"},
        {addOp, R"({"path":"/dev/md0","memberPath":"/dev/sda"})", "invalid member"},
        {addOp, R"({"path":"/dev/md0","memberPath":"/dev/sde"})", "invalid member"},
        {addOp, R"({"path":"/dev/md0","memberPath":"/dev/sdf"})", "invalid member"},
        {addOp, R"({"path":"/dev/md0","memberPath":"/dev/sdb1"})", "invalid member"},
        {addOp, R"({"path":"/dev/md0"})", "invalid member"},
        {recoverOp, R"({"path":"/dev/md0","memberPath":"-h","checkRaidPartition":true})", "invalid member"},
        {recoverOp, R"({"path":"/dev/sda","memberPath":"/dev/sdb"})", "invalid raid path"},
        {removeOp, R"({"path":"/dev/md0","memberPath":"/dev/sdb1"})", "invalid member"},
        {removeOp, R"({"path":"/dev/md0","memberPath":"/dev/sdf"})", "invalid member"},
        {removeOp, R"({"path":"/dev/sda","memberPath":"/dev/sda1"})", "invalid raid path"},
        {deleteOp, R"({"path":"/dev/md0;reboot","members":["/dev/sdf1"]})", "invalid raid path"},
        {deleteOp, R"({"path":"/dev/md1","members":["/dev/sdf1"]})", "invalid raid path"},
        {deleteOp, R"({"path":"/dev/md0","members":["/dev/sdf1","/dev/sdb1"]})", "invalid member"},
        {deleteOp, R"({"path":"/dev/md0","members":[]})", "invalid member"},
        {deleteOp, R"({"path":"/dev/md0","members":["/dev/sdf1"],"mountPath":"/"})", "invalid mount path"},
        {deleteOp, R"({"path":"/dev/md0","members":["/dev/sdf1"],"mountPath":"/mnt/e"})", "invalid mount path"},
        {deleteOp, R"({"path":"/dev/md0","members":["/dev/sdf1"],"mountPath":"/mnt/raid"})", "invalid mount path"},
        {detailOp, R"({"path":"/dev/sda"})", "invalid raid path"},
        {detailOp, R"({"path":"--zero-superblock"})", "invalid raid path"},
        {deleteOp, "{", "unexpected end of JSON input"},
    };
    // No catch-all follows, unlike in expectRuns, so changing commands get no ready success here.
    install();  // md0 is not mounted
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        platform::io::StringReader r(c.body);
        auto e = c.op(r);
        EXPECT_EQ(e ? e.message() : "ok", c.want);
    }
    // Checked once after the loop, because all the cases share one executor; a failure here does
    // not tell which request ran the command.
    EXPECT_THAT(changes(), ElementsAre());
}

}  // namespace
