// Mount entries in fstab, the naming script, the building blocks' refusals and the sandbox mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"
#include "service/storage/partition_mount.h"
#include "service/storage/prepared_machine.h"
#include "service/storage/recorded_machine.h"
#include "service/storage/sandbox_mode.h"
#include "support/background.h"

namespace {

using storagetest::StagedMachine;
using testing::ElementsAre;
using testsupport::Reply;

using testsupport::kBg;

// Places are counted over the mount sections only, named ones included: aaa is 0, named is 1, ccc
// is 2, ddd is 3 and the oddly named one is 4. The scripts expected below use these numbers, so
// adding or moving a section here changes them.
const std::string kFstab =
    "config global\n\toption anon_mount '0'\n\n"
    "config mount\n\toption uuid 'aaa'\n\toption target '/mnt/a'\n\n"
    "config mount 'named'\n\toption uuid 'bbb'\n\toption target '/overlay'\n\n"
    "config mount\n\toption uuid 'ccc'\n\toption target '/overlay'\n\n"
    "config mount\n\toption uuid 'ddd'\n\n"
    "config mount 'odd.name=x'\n\toption uuid 'fff'\n";

// Covers which section is written, and that addFstab does not commit: none of the expected scripts
// contains a commit, so the caller has to do that afterwards.
TEST(Fstab, OneEntryPerUuid) {
    struct Case {
        const char* name;
        std::string uuid, target;
        bool keep;
        std::string want;    // the target recorded, or the error
        std::string script;  // empty: nothing runs
    };
    // With keep set, the target already recorded wins: aaa returns /mnt/a although /mnt/b was
    // asked for. Entry ddd has nothing to keep, so it is written. After "uci add" the index -1
    // means the last section, the one just added. The name odd.name=x contains a dot and an equals
    // sign, which uci reads as separators in its argument, so that section is reached as number 4.
    const Case cases[] = {
        {"a known UUID is updated in place", "aaa", "/mnt/b", false, "/mnt/b",
         "set -e\nuci set 'fstab.@mount[0].uuid=aaa'\nuci set 'fstab.@mount[0].target=/mnt/b'\n"
         "uci set 'fstab.@mount[0].enabled=1'\n"},
        {"a named section keeps its name", "bbb", "/mnt/b", false, "/mnt/b",
         "set -e\nuci set 'fstab.named.uuid=bbb'\nuci set 'fstab.named.target=/mnt/b'\nuci set "
         "'fstab.named.enabled=1'\n"},
        {"keep returns the recorded target and writes nothing", "aaa", "/mnt/b", true, "/mnt/a", ""},
        {"keep with an entry without target writes", "ddd", "/mnt/d", true, "/mnt/d",
         "set -e\nuci set 'fstab.@mount[3].uuid=ddd'\nuci set 'fstab.@mount[3].target=/mnt/d'\n"
         "uci set 'fstab.@mount[3].enabled=1'\n"},
        {"a new UUID adds a section", "eee", "/mnt/it's", false, "/mnt/it's",
         "set -e\nuci add fstab mount\nuci set 'fstab.@mount[-1].uuid=eee'\n"
         "uci set 'fstab.@mount[-1].target=/mnt/it'\\''s'\nuci set 'fstab.@mount[-1].enabled=1'\n"},
        {"a section name that is no UCI name is addressed by its place", "fff", "/mnt/f", false, "/mnt/f",
         "set -e\nuci set 'fstab.@mount[4].uuid=fff'\nuci set 'fstab.@mount[4].target=/mnt/f'\n"
         "uci set 'fstab.@mount[4].enabled=1'\n"},
        // The UUID comes from the disk: control bytes would break the file line.
        {"a line feed in the UUID", "e\nee", "/mnt/e", false, "add fstab failed", ""},
        {"a carriage return in the UUID", "e\ree", "/mnt/e", false, "add fstab failed", ""},
        {"an escape in the UUID", "e\x1b[2Jee", "/mnt/e", false, "add fstab failed", ""},
        {"no UUID", "", "/mnt/x", false, "addFstab param missing", ""},
        {"no target", "aaa", "", false, "addFstab param missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree fx;
        fx.write("/etc/config/fstab", kFstab);
        testsupport::FakeExecutor fake;
        // No rule is set when nothing should run, and the count at the end of the loop confirms
        // it.
        if (!c.script.empty()) fake.onScript(c.script, {});
        auto got = service::addFstab(kBg, c.uuid, c.target, c.keep);
        EXPECT_EQ(got ? *got : got.error().message(), c.want);
        // All settings go out in one script under set -e, so a failing uci call stops the ones
        // after it and is reported as one failure.
        EXPECT_EQ(fake.scripts().size(), c.script.empty() ? 0u : 1u);
    }
}

TEST(Fstab, WriteAndCommitFailures) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/fstab", kFstab);
    testsupport::FakeExecutor fake;
    // Matches any command, so each of the three calls below meets the same failure. Their messages
    // are fixed texts, and what uci printed is not part of them.
    fake.on([](const platform::exec::Command&) { return true; }, Reply{"", "uci: I/O error", 1});
    EXPECT_EQ(service::addFstab(kBg, "zzz", "/mnt/z", false).error().message(), "add fstab failed");
    EXPECT_EQ(service::commitFstab(kBg).message(), "commitFstab failed");
    EXPECT_EQ(service::commitFstabAndBlockMount(kBg).message(), "block mount failed");
}

// Entries are chosen by their target, so both the named section and the unnamed one go, whatever
// their UUIDs are. Deleting number 1 first would move ccc to place 1, and @mount[2] would then
// delete ddd.
TEST(Fstab, OverlayEntriesAreDeletedFromTheLast) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/fstab", kFstab);
    testsupport::FakeExecutor fake;
    // @mount[2] first, so "named" and the others keep their places.
    fake.onScript("uci delete 'fstab.@mount[2]'\nuci delete 'fstab.named'\nuci commit fstab\n", {});
    EXPECT_FALSE(service::removeOverlayEntries(kBg));
}

// The functions that each run one command: what they refuse without running anything, the exact
// command they build, and the message when it fails.
TEST(BuildingBlocks, CommandsAndTheirFailures) {
    testsupport::FakeExecutor fake;
    fake.onScript("umount '/mnt/a b'", Reply{"", "umount: can't unmount /mnt/a b: Resource busy", 1});
    fake.onScript("parted -a opt '/dev/sdq' mkpart primary ext4 16M 100%", Reply{"", "", 1});
    fake.onScript("mkfs.ext4 -F '/dev/sdq1'", Reply{"", "", 1});
    // Zeroes 4096 x 8192 = 33554432 bytes, the first 32 MiB, before the new label is written.
    // Under set -e a failing dd keeps parted from running.
    fake.onScript(
        "set -e\ndd if=/dev/zero of='/dev/sdq' bs=4096 count=8192\nparted -a optimal -s '/dev/sdq' mklabel gpt\n",
        Reply{"", "", 1});
    // The directory is created only if it is absent. The mount point stays in single quotes at
    // each use, so $(x) is a literal name here.
    fake.onScript("set -e\ntest -d '/mnt/$(x)' || mkdir -p '/mnt/$(x)'\nbusybox mount '/dev/sdq1' '/mnt/$(x)'\n",
                  Reply{"", "mount: no such device\n", 1});
    struct Case {
        const char* name;
        // Holds the result of a call, not the call itself. The functions run while the table below
        // is being built, which is why the rules above must be in place before it.
        platform::Error got;
        std::string want;
    };
    // The messages for umount and mount carry the tool's own error text, with its line feed where
    // there is one. The others name only the device or the command.
    const Case cases[] = {
        {"unmount of nothing", service::unmountPoint(kBg, ""), "unmount param missing"},
        {"the overlay stays", service::unmountPoint(kBg, "/overlay"), "cannot unmount overlay"},
        {"a busy mount point", service::unmountPoint(kBg, "/mnt/a b"),
         "umount '/mnt/a b' failed: umount: can't unmount /mnt/a b: Resource busy"},
        {"umount of no path", service::unmountPath(kBg, ""), "umount param missing,path:"},
        {"mount without a mount point", service::mountDevice(kBg, "/dev/sdq1", ""),
         "mount param missing,path:/dev/sdq1 mountPoint:"},
        {"a failing mount", service::mountDevice(kBg, "/dev/sdq1", "/mnt/$(x)"),
         "mount '/dev/sdq1' '/mnt/$(x)' failed: mount: no such device\n"},
        {"erase of nothing", service::eraseDisk(kBg, ""), "param missing"},
        {"a failing erase", service::eraseDisk(kBg, "/dev/sdq"), "erase disk failed /dev/sdq"},
        {"a failing mkpart", service::makePartition(kBg, "/dev/sdq"),
         "make partition failed parted -a opt '/dev/sdq' mkpart primary ext4 16M 100%"},
        {"a failing mkfs", service::formatExt4(kBg, "/dev/sdq1"), "格式化ext4失败/dev/sdq1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.message(), c.want) << c.name;
    // Counts as success without a command, unlike the empty mount point, which is an error.
    EXPECT_FALSE(service::unmountPoint(kBg, "-")) << "\"-\" is not mounted";
    // Five of the rows reach a command: umount, mount, erase, mkpart and mkfs. The other five and
    // the "-" call add nothing.
    EXPECT_EQ(fake.scripts().size(), 5u) << "the refusals ran nothing";
}

// The reply is a mount point in every row: a useless answer from the script leads to the fallback
// /mnt/data_ plus the last element of the device path, not to an error.
TEST(NamingScript, NameOrFallback) {
    struct Case {
        const char* name;
        std::string path;
        Reply reply;
        std::string want;
    };
    // One trailing line feed is part of normal output and is removed; one in the middle is not
    // accepted. A nested folder such as usb/disk is fine, so a slash alone is no reason to fall
    // back. The output "half" is dropped because the script failed, however usable it looks.
    const Case cases[] = {
        {"the script's name", "/dev/sda1", {"usb_disk\n"}, "/mnt/usb_disk"},
        {"a folder below a folder", "/dev/sda1", {"usb/disk\n"}, "/mnt/usb/disk"},
        {"a failing script", "/dev/sda1", {"half", "", 1}, "/mnt/data_sda1"},
        {"an empty answer", "/dev/sda1", {"\n"}, "/mnt/data_sda1"},
        {"no naming script and no device", "", {"", "sh: can't open '/usr/libexec/blockphy.sh'", 127}, "/mnt/data_"},
        // The script's answer is outside input: what leaves /mnt or is no clean path falls back.
        {"a climb out of /mnt", "/dev/sda1", {"../etc\n"}, "/mnt/data_sda1"},
        {"a climb inside the answer", "/dev/sda1", {"a/../../etc\n"}, "/mnt/data_sda1"},
        {"a dot", "/dev/sda1", {".\n"}, "/mnt/data_sda1"},
        {"an absolute answer", "/dev/sda1", {"/etc\n"}, "/mnt/data_sda1"},
        {"a doubled slash", "/dev/sda1", {"a//b\n"}, "/mnt/data_sda1"},
        {"a trailing slash", "/dev/sda1", {"usb/\n"}, "/mnt/data_sda1"},
        {"a line feed inside", "/dev/sda1", {"usb\ndisk\n"}, "/mnt/data_sda1"},
        {"a control byte", "/dev/sda1", {"usb\x01\n"}, "/mnt/data_sda1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        // The script receives just the last path element, sda1 for /dev/sda1. For the row without
        // a path that is an empty argument, and the fallback then ends right after the underscore.
        fake.onArgs({"sh", "/usr/libexec/blockphy.sh", service::lastElement(c.path)}, c.reply);
        platform::io::StringReader body(c.path.empty() ? "{}" : R"({"path":")" + c.path + "\"}");
        auto got = service::PostNasDiskMountPoint(kBg, body);
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(platform::json::marshal(*got).value(), R"({"result":{"mountpoint":")" + c.want + "\"}}");
    }
    testsupport::FakeExecutor noRules;
    // A number where the path text belongs makes the request itself fail, so here there is no
    // fallback name.
    platform::io::StringReader bad("{\"path\":1}");
    EXPECT_FALSE(service::PostNasDiskMountPoint(kBg, bad));
}

// Exit status 0 means running and 1 means stopped; the other values tried, 2 and 127, are reported
// the same way as a machine without the tool.
TEST(Sandbox, StatusFromTheToolsExitStatus) {
    struct Case {
        bool tool;
        int status;
        std::string want;
    };
    const Case cases[] = {{true, 0, "running"},
                          {true, 1, "stopped"},
                          {true, 2, "unsupport"},
                          {true, 127, "unsupport"},
                          {false, 0, "unsupport"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " " << c.status);
        testsupport::FixtureTree fx;
        // Written with execute permission, as an installed tool would be.
        if (c.tool) fx.write("/usr/sbin/sandbox", "#!/bin/sh\n", 0755);
        testsupport::FakeExecutor fake;
        fake.onArgs({"/usr/sbin/sandbox", "status"}, Reply{"", "", c.status});
        auto got = service::NasSanboxStatus(kBg);
        ASSERT_TRUE(got);
        EXPECT_EQ(platform::json::marshal(*got).value(), R"({"result":{"status":")" + c.want + "\"}}");
        // The rule above would answer 0, that is "running", even in the row without the tool. A
        // count of zero shows that "unsupport" comes from the absent file and that no command was
        // tried.
        EXPECT_EQ(fake.calls().size(), c.tool ? 1u : 0u);
    }
}

// Tool and reboot form one script joined by &&, so the shell reaches the reboot only after the
// tool has ended with status 0.
TEST(Sandbox, ActionsRebootOnlyAfterTheTool) {
    struct Case {
        // A plain function pointer, so the three actions share one loop.
        platform::Error (*op)(const platform::Context&);
        std::string script;
        std::string failed;
    };
    const Case cases[] = {
        {service::NasSanboxSubmit, "/usr/sbin/sandbox commit && reboot", "提交失败exit status 1"},
        {service::NasSanboxReset, "/usr/sbin/sandbox reset && reboot", "重置失败exit status 1"},
        {service::NasSanboxExit, "/usr/sbin/sandbox exit && reboot", "退出失败exit status 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::FakeExecutor ok;
        ok.onScript(c.script, {});
        EXPECT_FALSE(c.op(kBg));
        testsupport::FakeExecutor failing;
        failing.onScript(c.script, Reply{"", "sandbox: not running", 1});
        // The message is built from the exit status; the tool's own error text is not in it.
        EXPECT_EQ(c.op(kBg).message(), c.failed);
    }
}

// sda1 holds /overlay, which together with the boot sources below makes sda the system disk that
// the format must refuse.
const std::string kSystemDisk =
    R"({"name":"sda","size":8000000000,"type":"disk","path":"/dev/sda","pttype":"gpt","children":[
        {"name":"sda1","mountpoint":"/overlay","size":7000000000,"type":"part","fstype":"ext4","path":"/dev/sda1"}]})";
const std::map<std::string, std::string> kSandboxBootSources{{"/overlay", "/dev/sda1"}, {"/", "overlayfs:/overlay"}};

// The mount point is inserted as raw JSON: pass null for an unmounted partition, or a text
// including its quotes. The UUID is put between quotes here. At 1000000000 bytes sdb is just large
// enough to be kept in the disk list.
std::string listingWith(const std::string& sdb1Mount, const std::string& uuid) {
    return R"({"blockdevices":[)" + kSystemDisk +
           R"(,{"name":"sdb","size":1000000000,"type":"disk","path":"/dev/sdb","pttype":"gpt","tran":"usb",
        "children":[{"name":"sdb1","mountpoint":)" +
           sdb1Mount + R"(,"uuid":")" + uuid + R"(","size":990000000,"type":"part","fstype":"ext4",
        "path":"/dev/sdb1"}]}]})";
}

// Follows a whole format in two stages of the machine: before mkfs the partition is mounted and
// has its old UUID, after it the partition is unmounted and has a new one.
TEST(Sandbox, FormatMakesThePartitionTheOnlyOverlayEntry) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/fstab", kFstab);
    testsupport::FakeExecutor fake;
    StagedMachine m(fake);
    m.at(0, storagetest::kLsblk, {listingWith("\"/mnt/sdb1\"", "0ld")});
    // The new UUID can be seen only in this second listing. The entry expected below contains n3w,
    // so the disks must be read again after mkfs; a UUID remembered from before would point to a
    // file system that is gone.
    m.at(1, storagetest::kLsblk, {listingWith("null", "n3w")});
    // No lsblk output is given here, since the two stages above supply it.
    storagetest::install(fake, {.bootSources = kSandboxBootSources});
    // The partition has to be unmounted before it is formatted. This alone does not change the
    // UUID, so the machine stays at stage 0.
    m.moves("umount '/mnt/sdb1'", 0);
    m.moves("mkfs.ext4 -F '/dev/sdb1'", 1);
    // The old overlay entries go before the new one is added. In the other order the new entry,
    // which also has the target /overlay, would be deleted with them.
    m.moves("uci delete 'fstab.@mount[2]'\nuci delete 'fstab.named'\nuci commit fstab\n", 1);
    m.moves(storagetest::newFstabEntry("n3w", "/overlay"), 1);
    // A second commit is needed, because the new entry is written after the one that ends the
    // deletion.
    m.moves("uci commit fstab", 1);
    EXPECT_FALSE(service::sandboxFormat(kBg, "/dev/sdb1", {}));
    EXPECT_EQ(m.changes(), m.declared()) << "no block mount: the overlay moves at the next start";
}

TEST(Sandbox, FormatRefusals) {
    struct Case {
        std::string path;
        std::string want;
    };
    // /dev/sda is no partition either, yet it gets the system disk message, so that refusal takes
    // precedence. /dev/sdb exists but is a whole disk, and /dev/sdc1 is not in the listing; both
    // count as partition not found.
    const Case cases[] = {
        {"/dev/sda1", "cannot format the system disk"},
        {"/dev/sda", "cannot format the system disk"},
        {"/dev/sdb", "partition not found/dev/sdb"},
        {"/dev/sdc1", "partition not found/dev/sdc1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        storagetest::install(fake, {.lsblk = listingWith("null", "0ld"), .bootSources = kSandboxBootSources});
        EXPECT_EQ(service::sandboxFormat(kBg, c.path, {}).message(), c.want);
        // A refusal must come before the first changing command, so not even an umount may have
        // run.
        EXPECT_THAT(m.changes(), ElementsAre());
    }
}

// Of the two disks in the listing only sdb has a usb transport. sda, which carries the system,
// must not be offered.
TEST(Sandbox, DisksAreTheExternalOnes) {
    testsupport::FakeExecutor fake;
    storagetest::install(fake, {.lsblk = listingWith("null", "0ld"), .bootSources = kSandboxBootSources});
    fake.onScript("df '/dev/sdb1'", {});
    auto got = service::NasSanboxDisks(kBg);
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_EQ(got->Result->Disks.size(), 1u);
    EXPECT_EQ(got->Result->Disks[0].Name, "sdb");
}

}  // namespace
