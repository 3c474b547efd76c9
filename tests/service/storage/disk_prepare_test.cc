// Disk initialisation, the end-of-disk partition, format and mount: the commands each
// request runs, in order, against a machine whose disks change as they run; and the
// requests that must run no dd, parted, mkfs or mount at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/storage/disk_init.h"
#include "service/storage/partition_format.h"
#include "service/storage/partition_mount.h"
#include "service/storage/prepared_machine.h"
#include "service/storage/recorded_machine.h"
#include "support/stub_shell.h"

namespace {

using storagetest::StagedMachine;
using testing::ElementsAre;
using testsupport::Reply;

// One element of lsblk's blockdevices array, to be wrapped by withSystemDisk. Its sda1 is the
// partition the boot sources name for /overlay, which is what makes sda the system disk.
const std::string kPreparedSystemDisk =
    R"({"name":"sda","size":8000000000,"type":"disk","path":"/dev/sda","pttype":"gpt","children":[
        {"name":"sda1","mountpoint":"/overlay","size":7000000000,"type":"part","fstype":"ext4","path":"/dev/sda1"}]})";
// The answer for / is an overlay and names no device, so only the /overlay line leads to sda.
const std::map<std::string, std::string> kBootSources{{"/overlay", "/dev/sda1"}, {"/", "overlayfs:/overlay"}};

std::string withSystemDisk(const std::string& sdb) {
    return R"({"blockdevices":[)" + kPreparedSystemDisk + "," + sdb + "]}";
}

// sdb as lsblk shows it with one partition.
std::string usbDisk(const std::string& mountPoint, const std::string& uuid) {
    // An unmounted partition must show a JSON null, not an empty text, as lsblk does; so the
    // quotes are added only around a real mount point.
    return R"({"name":"sdb","size":1000000000,"type":"disk","path":"/dev/sdb","pttype":"gpt","tran":"usb",
        "children":[{"name":"sdb1","mountpoint":)" +
           (mountPoint.empty() ? std::string("null") : "\"" + mountPoint + "\"") + R"(,"uuid":")" + uuid +
           R"(","size":990000000,"type":"part","fstype":"ext4","path":"/dev/sdb1"}]})";
}

// The start of parted's machine-readable output: 1953125 sectors of 512 bytes are the 1000000000
// bytes lsblk reports. The transport and model in the reply come from this line, which is why
// tranName is scsi although lsblk says usb.
const std::string kPartedHead = "BYT;\n/dev/sdb:1953125s:scsi:512:512:gpt:USB Disk:;\n";

// What the machine shows at one stage.
struct Shows {
    std::string lsblk;
    std::string parted;  // sdb's table
    // The output of a bare mount; empty means that it lists nothing as mounted.
    std::string mount;
    std::string blockInfo;
};

// A test describes the machine as numbered stages and declares which command leads to which stage.
// The code under test thus sees new tables and UUIDs only after it has run the command that
// creates them, and the commands it ran are compared with those declared.
class DiskPrepare : public testing::Test {
protected:
    // An fstab with no mount entry, so a file system has to get a new one. A test about a known
    // file system overwrites this file.
    void SetUp() override { fx_.write("/etc/config/fstab", "config global\n\toption anon_mount '0'\n"); }

    // Stage by stage answers, then the inventory's static ones.
    void machine(const std::vector<Shows>& stages) {
        for (size_t i = 0; i < stages.size(); ++i) {
            const Shows& s = stages[i];
            int n = static_cast<int>(i);
            m_.at(n, storagetest::kLsblk, {s.lsblk});
            m_.at(n, "parted -s -m '/dev/sdb' unit s print free", {s.parted});
            m_.at(n, "mount", {s.mount});
            m_.at(n, "block info", {s.blockInfo});
        }
        storagetest::install(fake_, {.bootSources = kBootSources,
                                     .df = {{"sdb1",
                                             "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                                             "/dev/sdb1 966000 24 900000 1% /mnt/x\n"}}});
    }

    // Folds success and failure into one text, so a test compares the JSON reply or "error: " and
    // the message in the same way.
    template <auto Op>
    std::string call(const std::string& body) {
        platform::io::StringReader r(body);
        auto result = Op(platform::Context::background(), r);
        if (!result) return "error: " + result.error().message();
        return platform::json::marshal(*result).value();
    }

    testsupport::FixtureTree fx_;
    testsupport::StubShell shell_;  // before the fake executor: it runs bash for real
    testsupport::FakeExecutor fake_;
    // Takes a reference to fake_, so it has to be declared after it.
    StagedMachine m_{fake_};
};

// The three tables follow sdb through initialisation. The new partition starts at sector 32768,
// which is 16 MiB, and the last two differ only in the file system field that mkfs fills in.
const std::string kOldTable = kPartedHead + "1:2048s:1953091s:1951044s:ext4::;\n";
const std::string kNewBare = kPartedHead + "1:32768s:1951743s:1918976s:::;\n";
const std::string kNewExt4 = kPartedHead + "1:32768s:1951743s:1918976s:ext4::;\n";

// Each stage repeats the old lsblk text with /mnt/old and 0ld. The new UUID in the reply can
// therefore come only from block info, the mount point from the mount step, and sizeInt from
// parted: 1918976 * 512 = 982515712.
TEST_F(DiskPrepare, InitWipesPartitionsFormatsMountsAndRecords) {
    const Shows before{withSystemDisk(usbDisk("/mnt/old", "0ld")), kOldTable, "/dev/sdb1 on /mnt/old type ext4 (rw)\n",
                       "/dev/sdb1: UUID=\"0ld\" TYPE=\"ext4\"\n"};
    const Shows unmounted{before.lsblk, kOldTable, "", before.blockInfo};
    const Shows erased{before.lsblk, kPartedHead, "", ""};
    const Shows partitioned{before.lsblk, kNewBare, "", ""};
    const Shows formatted{before.lsblk, kNewExt4, "", "/dev/sdb1: UUID=\"n3w\" TYPE=\"ext4\"\n"};
    machine({before, unmounted, erased, partitioned, formatted});
    // The number is the stage the machine is in once the command has run, here the index of
    // unmounted in the list above.
    m_.moves("umount '/mnt/old'", 1);
    // Zeroes the first 4096 * 8192 bytes, 32 MiB, and then writes an empty GPT. Both sit in one
    // script under set -e, so a failed dd never reaches mklabel.
    m_.moves("set -e\ndd if=/dev/zero of='/dev/sdb' bs=4096 count=8192\nparted -a optimal -s '/dev/sdb' mklabel gpt\n",
             2);
    m_.moves("parted -a opt '/dev/sdb' mkpart primary ext4 16M 100%", 3);
    // The fresh partition is not mounted, so this umount fails with 32. The failure has to be
    // tolerated, since mkfs comes next all the same.
    m_.moves("umount '/dev/sdb1'", 3, Reply{"", "umount: /dev/sdb1: not mounted.\n", 32});
    m_.moves("mkfs.ext4 -F '/dev/sdb1'", 4);
    // The script's output, less its newline, becomes the folder name under /mnt.
    m_.moves("sh /usr/libexec/blockphy.sh sdb1", 4, Reply{"usb_data\n"});
    m_.moves("set -e\ntest -d '/mnt/usb_data' || mkdir -p '/mnt/usb_data'\nbusybox mount '/dev/sdb1' '/mnt/usb_data'\n",
             4);
    // The entry is keyed by the UUID that mkfs made, so block info has to be read again after the
    // format; 0ld here would point at a file system that is gone.
    m_.moves(storagetest::newFstabEntry("n3w", "/mnt/usb_data"), 4);
    m_.moves("set -e\nuci commit fstab\nblock mount\n", 4);

    std::string got = call<service::NasDiskInit>(R"({"name":"sdb","path":"/dev/sdb"})");
    EXPECT_EQ(got, R"({"result":{"childrens":[{"filesystem":"ext4","mountPoint":"/mnt/usb_data","name":"sdb1",)"
                   R"("number":1,"path":"/dev/sdb1","sizeInt":"982515712","total":"937.0 MiB","uuid":"n3w"}],)"
                   R"("members":null,"name":"sdb","partLabelType":"GPT","path":"/dev/sdb","size":"953.7 MiB",)"
                   R"("sizeInt":"1000000000","tranName":"scsi","venderModel":"USB Disk"}})");
    // Compares the full sequence: a command left out, added or run in another order fails the
    // test.
    EXPECT_EQ(m_.changes(), m_.declared());
}

// The inventory: sda is the system disk, sdb a USB disk whose partition is `mountPoint`.
TEST_F(DiskPrepare, InitRefusesWithoutRunningAnything) {
    struct Case {
        const char* name;
        std::string body;
        std::string sdbMount;
        std::string want;
    };
    const Case cases[] = {
        {"no name", R"({"path":"/dev/sdb"})", "", "param missing"},
        {"no path", R"({"name":"sdb"})", "", "param missing"},
        {"the name of one disk with the path of another", R"({"name":"sdb","path":"/dev/sda"})", "", "disk not found"},
        {"a path under another folder", R"({"name":"sdb","path":"/tmp/sdb"})", "", "disk not found"},
        {"the system disk", R"({"name":"sda","path":"/dev/sda"})", "", "disk not found"},
        {"a disk the inventory does not list", R"({"name":"sdz","path":"/dev/sdz"})", "", "disk not found"},
        {"a partition instead of a disk", R"({"name":"sdb1","path":"/dev/sdb1"})", "", "disk not found"},
        {"a partition that holds the overlay", R"({"name":"sdb","path":"/dev/sdb"})", "/overlay",
         "cannot unmount overlay"},
        {"a body that is not JSON", "{", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        // The mount list and lsblk have to agree on where sdb1 is mounted, so both are built from
        // sdbMount.
        std::string mount = c.sdbMount.empty() ? "" : "/dev/sdb1 on " + c.sdbMount + " type ext4 (rw)\n";
        m.at(0, storagetest::kLsblk, {withSystemDisk(usbDisk(c.sdbMount, "0ld"))});
        m.at(0, "parted -s -m '/dev/sdb' unit s print free", {kOldTable});
        m.at(0, "mount", {mount});
        m.at(0, "block info", {"/dev/sdb1: UUID=\"0ld\" TYPE=\"ext4\"\n"});
        storagetest::install(fake, {.bootSources = kBootSources, .df = {{"sdb1", ""}}});

        platform::io::StringReader r(c.body);
        auto got = service::NasDiskInit(platform::Context::background(), r);
        ASSERT_FALSE(got);
        // An empty want accepts any message: for a broken body only the refusal itself is fixed.
        if (!c.want.empty()) {
            EXPECT_EQ(got.error().message(), c.want);
        }
        // This holds for the overlay case too: the mount point is judged before a umount is tried,
        // so nothing is half done.
        EXPECT_THAT(m.changes(), ElementsAre());
    }
}

// The start is rounded up to a multiple of 2048 sectors; the end loses 512 sectors and is rounded
// down. So 1050625 becomes 1052672, and 1953525134 - 512 = 1953524622 becomes 1953523712. With one
// sector less than the 16 MiB case, the end drops by a whole step, 15 MiB remain, and the span is
// refused.
TEST(EndOfDiskSpan, AlignsInsideTheFreeArea) {
    struct Case {
        uint64_t freeStart, freeEnd;
        std::optional<std::pair<uint64_t, uint64_t>> want;
    };
    const Case cases[] = {
        {1050624, 1953525134, std::pair<uint64_t, uint64_t>{1050624, 1953523712}},
        {1050625, 1953525134, std::pair<uint64_t, uint64_t>{1052672, 1953523712}},
        {34, 2047, std::nullopt},                // the gap before the first partition
        {1953523712, 1953525134, std::nullopt},  // the tail gap of an aligned disk
        {2048, 2048 + 16 * 2048 + 512, std::pair<uint64_t, uint64_t>{2048, 2048 + 16 * 2048}},
        {2048, 2048 + 16 * 2048 + 511, std::nullopt},
        {0, 100, std::nullopt},  // the end is before the 512 sectors kept free
        {0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeStart << ".." << c.freeEnd);
        auto got = service::endOfDiskSpan(c.freeStart, c.freeEnd);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // Both sides are empty in the refused cases, so the values may be read only behind this
        // check.
        if (got) {
            EXPECT_EQ(std::pair(got->start, got->end), *c.want);
        }
    }
}

// Free areas are listed among the partitions and here even carry number 1 again. The closing word
// free tells them apart, not the number.
const std::string kTailFree = kPartedHead + "1:2048s:1050623s:1048576s:ext4::;\n1:1050624s:1953091s:902468s:free;\n";

// sdb1 stays mounted at /mnt/a through all stages and no umount of it is declared: adding a
// partition at the end must leave the existing one in use. lsblk goes on listing sdb1 alone, so
// sdb2 is found through parted and block info.
TEST_F(DiskPrepare, InitRestMakesTheLastPartitionFormatsAndMountsIt) {
    const std::string ls = withSystemDisk(usbDisk("/mnt/a", "aaa"));
    const std::string first = "/dev/sdb1 on /mnt/a type ext4 (rw)\n";
    const std::string two = kPartedHead + "1:2048s:1050623s:1048576s:ext4::;\n2:1050624s:1951744s:901121s:::;\n";
    const std::string twoExt4 =
        kPartedHead + "1:2048s:1050623s:1048576s:ext4::;\n2:1050624s:1951744s:901121s:ext4::;\n";
    const std::string uuids = "/dev/sdb1: UUID=\"aaa\" TYPE=\"ext4\"\n";
    machine({{ls, kTailFree, first, uuids},
             {ls, two, first, uuids},
             {ls, twoExt4, first, uuids + "/dev/sdb2: UUID=\"bbb\" TYPE=\"ext4\"\n"}});
    // Answers ok and fix to questions parted may ask about the table. It has to run before mkpart
    // and leaves the machine at stage 0.
    m_.moves("printf 'ok\\nfix\\n' | parted ---pretend-input-tty '/dev/sdb' print", 0);
    // The sectors follow from the free area 1050624 to 1953091: the start is aligned already, and
    // 1953091 - 512 = 1952579 rounds down to 1951744.
    m_.moves("parted -a optimal '/dev/sdb' mkpart \"UserData\" ext4 1050624s 1951744s", 1);
    m_.moves("mkfs.ext4 -F '/dev/sdb2'", 2);
    // When the naming script fails, the folder falls back to data_ and the partition's name,
    // giving /mnt/data_sdb2.
    m_.moves("sh /usr/libexec/blockphy.sh sdb2", 2, Reply{"", "", 1});
    m_.moves("umount '/dev/sdb2'", 2, Reply{"", "not mounted", 32});
    // Here the fstab entry is added before the mount, while NasDiskInit adds it after. The commit
    // comes last in both.
    m_.moves(storagetest::newFstabEntry("bbb", "/mnt/data_sdb2"), 2);
    m_.moves(
        "set -e\ntest -d '/mnt/data_sdb2' || mkdir -p '/mnt/data_sdb2'\nbusybox mount '/dev/sdb2' '/mnt/data_sdb2'\n",
        2);
    m_.moves("set -e\nuci commit fstab\nblock mount\n", 2);
    // The df answer from machine() covers sdb1 only; the new partition needs one of its own.
    fake_.onScript("df '/dev/sdb2'", {});

    std::string got = call<service::NasDiskInitRest>(R"({"name":"sdb","path":"/dev/sdb"})");
    EXPECT_THAT(got, testing::HasSubstr(R"("mountPoint":"/mnt/data_sdb2","name":"sdb2")"));
    EXPECT_EQ(m_.changes(), m_.declared());
}

// A mkpart that exits 0 yet leaves no partition at the sectors asked for: whatever is last on
// the disk now is not the new partition, so nothing is formatted or mounted.
TEST_F(DiskPrepare, InitRestFormatsOnlyThePartitionItAskedFor) {
    const std::string head = kPartedHead + "1:2048s:1050623s:1048576s:ext4::;\n";
    struct Case {
        const char* name;
        std::string after;  // sdb's table once mkpart has run
    };
    // Each table misses the requested 1050624 to 1951744 in another way. The first case has the
    // right start but ends at 1500000, the third has the right end but starts 2048 sectors late,
    // so both ends have to match.
    const Case cases[] = {
        {"an array member is last", head + "2:1050624s:1500000s:449377s:::raid;\n"},
        {"a file system parted does not know is last", kPartedHead + "1:2048s:1950000s:1947953s:::;\n"},
        {"a partition at other sectors", head + "2:1052672s:1951744s:899073s:::;\n"},
        {"no partition at all", kPartedHead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        const std::string ls = withSystemDisk(usbDisk("/mnt/a", "aaa"));
        // Stage 0 is the disk before mkpart, stage 1 what it shows afterwards.
        for (int stage : {0, 1}) {
            m.at(stage, "parted -s -m '/dev/sdb' unit s print free", {stage == 0 ? kTailFree : c.after});
            m.at(stage, "mount", {""});
            m.at(stage, "block info", {""});
        }
        storagetest::install(fake, {.bootSources = kBootSources});
        m.moves("printf 'ok\\nfix\\n' | parted ---pretend-input-tty '/dev/sdb' print", 0);
        m.moves("parted -a optimal '/dev/sdb' mkpart \"UserData\" ext4 1050624s 1951744s", 1);
        platform::io::StringReader r(R"({"name":"sdb","path":"/dev/sdb"})");
        auto got = service::NasDiskInitRest(platform::Context::background(), r);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), "partition not found");
        // Just the two parted commands may have run: no mkfs, no umount and no mount follows the
        // failed lookup.
        EXPECT_EQ(m.changes(), m.declared());
    }
}

// The partition shows ext4 and UUID bbb as soon as mkpart has run, and no mkfs is declared: a file
// system found there is kept. As fstab knows that UUID, its target /mnt/kept wins over the name
// usb2 from the script.
TEST_F(DiskPrepare, InitRestKeepsTheTargetOfAFileSystemFstabKnows) {
    fx_.write("/etc/config/fstab", "config mount 'data'\n\toption uuid 'bbb'\n\toption target '/mnt/kept'\n");
    const std::string ls = withSystemDisk(usbDisk("/mnt/a", "aaa"));
    const std::string twoExt4 =
        kPartedHead + "1:2048s:1050623s:1048576s:ext4::;\n2:1050624s:1951744s:901121s:ext4::;\n";
    const std::string uuids = "/dev/sdb1: UUID=\"aaa\"\n/dev/sdb2: UUID=\"bbb\"\n";
    machine({{ls, kTailFree, "", uuids}, {ls, twoExt4, "", uuids}});
    m_.moves("printf 'ok\\nfix\\n' | parted ---pretend-input-tty '/dev/sdb' print", 0);
    m_.moves("parted -a optimal '/dev/sdb' mkpart \"UserData\" ext4 1050624s 1951744s", 1);
    m_.moves("sh /usr/libexec/blockphy.sh sdb2", 1, Reply{"usb2\n"});
    m_.moves("umount '/dev/sdb2'", 1, Reply{"", "not mounted", 32});
    // The mount fails with 255, and its error output has to reach the caller unchanged, down to
    // the final newline.
    m_.moves("set -e\ntest -d '/mnt/kept' || mkdir -p '/mnt/kept'\nbusybox mount '/dev/sdb2' '/mnt/kept'\n", 1,
             Reply{"", "mount: mounting /dev/sdb2 on /mnt/kept failed: Invalid argument\n", 255});
    // The commit runs alone here, without the block mount that follows it after a successful
    // mount.
    m_.moves("uci commit fstab", 1);
    fake_.onScript("df '/dev/sdb1'", {});

    std::string got = call<service::NasDiskInitRest>(R"({"name":"sdb","path":"/dev/sdb"})");
    EXPECT_EQ(got,
              "error: mount '/dev/sdb2' '/mnt/kept' failed: mount: mounting /dev/sdb2 on /mnt/kept failed: "
              "Invalid argument\n");
    EXPECT_EQ(m_.changes(), m_.declared()) << "the entry is committed for the next block mount";
}

TEST_F(DiskPrepare, InitRestRefusals) {
    struct Case {
        const char* name;
        std::string body;
        std::string table;
        std::string want;
    };
    // The last four cases vary only sdb's table. Without a disk line the disk is unknown; a head
    // without entries counts as a corrupted table; a partition in last place, or a free tail of 33
    // sectors, means no room.
    const Case cases[] = {
        {"a body that is not JSON", "[", kTailFree, "获取参数失败"},
        {"no path", R"({"name":"sdb"})", kTailFree, "init rest disk, param missing"},
        {"a path that is not the named disk", R"({"name":"sdb","path":"/dev/sda"})", kTailFree, "disk not found"},
        {"an unknown disk", R"({"name":"sdb","path":"/dev/sdb"})", "BYT;\n", "disk not found"},
        {"no partition entries", R"({"name":"sdb","path":"/dev/sdb"})", kPartedHead, "partition table is corrupted"},
        {"the last entry is a partition", R"({"name":"sdb","path":"/dev/sdb"})", kOldTable,
         "磁盘末尾没有足够的空闲空间"},
        {"a tail too small", R"({"name":"sdb","path":"/dev/sdb"})",
         kPartedHead + "1:2048s:1953091s:1951044s:ext4::;\n1:1953092s:1953124s:33s:free;\n",
         "磁盘末尾没有足够的空闲空间"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        m.at(0, "parted -s -m '/dev/sdb' unit s print free", {c.table});
        m.at(0, "mount", {""});
        m.at(0, "block info", {""});
        storagetest::install(fake, {.bootSources = kBootSources});
        platform::io::StringReader r(c.body);
        auto got = service::NasDiskInitRest(platform::Context::background(), r);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.want);
        // Not even the ok and fix step may run, so the table has to be judged before parted is
        // allowed to repair anything.
        EXPECT_THAT(m.changes(), ElementsAre());
    }
}

TEST_F(DiskPrepare, FormatUnmountsFormatsAndMountsUnderTheScriptsName) {
    const std::string ls = withSystemDisk(usbDisk("/mnt/old", "0ld"));
    // Parted, mount and block info answer nothing here, so the mount point and the UUID come from
    // lsblk. Its second stage shows sdb1 unmounted and with the UUID of the new file system.
    machine({{ls, "", "", ""}, {withSystemDisk(usbDisk("", "n3w")), "", "", ""}});
    // Leaves the machine at stage 0; in this test only mkfs brings the next one.
    m_.moves("umount '/mnt/old'", 0);
    m_.moves("mkfs.ext4 -F '/dev/sdb1'", 1);
    m_.moves("sh /usr/libexec/blockphy.sh sdb1", 1, Reply{"usb\n"});
    m_.moves("set -e\ntest -d '/mnt/usb' || mkdir -p '/mnt/usb'\nbusybox mount '/dev/sdb1' '/mnt/usb'\n", 1);
    m_.moves(storagetest::newFstabEntry("n3w", "/mnt/usb"), 1);
    m_.moves("set -e\nuci commit fstab\nblock mount\n", 1);
    auto got = service::NasDiskPartitionFormatByDevicePath(platform::Context::background(), "/dev/sdb1", {});
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->MountPoint, "/mnt/usb");
    EXPECT_EQ(got->UUID, "n3w");
    EXPECT_EQ(m_.changes(), m_.declared());
}

TEST_F(DiskPrepare, FormatRefusesWithoutRunningAnything) {
    struct Case {
        const char* name;
        std::string path;
        std::string mdstat;
        std::string want;
    };
    // The system disk is refused as a whole, so sda1 gets the same message as sda. A RAID member
    // is reported as not found, and so is the disk that holds one.
    const Case cases[] = {
        {"the system disk", "/dev/sda", "", "cannot format the system disk"},
        {"a partition of the system disk", "/dev/sda1", "", "cannot format the system disk"},
        {"a path the inventory does not list", "/dev/sdc1", "", "partition not found: /dev/sdc1"},
        {"a path outside /dev", "/etc/passwd", "", "partition not found: /etc/passwd"},
        {"a RAID member", "/dev/sdb1", "Personalities : [raid1]\nmd0 : active raid1 sdb1[0]\n      1 blocks\n",
         "partition not found: /dev/sdb1"},
        {"a disk whose partition is a RAID member", "/dev/sdb",
         "Personalities : [raid1]\nmd0 : active raid1 sdb1[0]\n      1 blocks\n", "partition not found: /dev/sdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree fx;
        // Without a text the file is not written at all, so the other cases run on a machine that
        // has no RAID status.
        if (!c.mdstat.empty()) fx.write("/proc/mdstat", c.mdstat);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        storagetest::install(fake, {.lsblk = withSystemDisk(usbDisk("", "0ld")), .bootSources = kBootSources});
        // These two answers matter only to the cases with an mdstat text, where md0 is one more
        // device to look into.
        fake.onScript("mdadm -D '/dev/md0'", {"/dev/md0:\n             State : clean \n"});
        fake.onScript("parted -s -m '/dev/md0' unit s print free", {"BYT;\n"});
        auto got = service::NasDiskPartitionFormatByDevicePath(platform::Context::background(), c.path, {});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.want);
        EXPECT_THAT(m.changes(), ElementsAre());
    }
}

// The blanks around the mount point are trimmed, the one inside stays, which is why each path in
// the commands is in single quotes. No mkfs is declared: the file system and its UUID are kept.
TEST_F(DiskPrepare, MountAtAChosenPlace) {
    machine(
        {{withSystemDisk(usbDisk("/mnt/old", "0ld")), "", "", ""}, {withSystemDisk(usbDisk("", "0ld")), "", "", ""}});
    m_.moves("umount '/mnt/old'", 1);
    m_.moves("set -e\ntest -d '/srv/my data' || mkdir -p '/srv/my data'\nbusybox mount '/dev/sdb1' '/srv/my data'\n",
             1);
    m_.moves(storagetest::newFstabEntry("0ld", "/srv/my data"), 1);
    m_.moves("set -e\nuci commit fstab\nblock mount\n", 1);
    std::string got =
        call<service::NasDiskPartitionMount>(R"({"mountPoint":"  /srv/my data ","path":"/dev/sdb1","uuid":"0ld"})");
    EXPECT_THAT(got, testing::HasSubstr(R"("mountPoint":"/srv/my data")"));
    EXPECT_EQ(m_.changes(), m_.declared());
}

// The fstab entry's target line fails in the middle of its script: the disk is mounted, but the
// request is not answered as done, and nothing is committed for the next boot.
TEST_F(DiskPrepare, AMountWhoseTargetIsNotRecordedFails) {
    machine(
        {{withSystemDisk(usbDisk("/mnt/old", "0ld")), "", "", ""}, {withSystemDisk(usbDisk("", "0ld")), "", "", ""}});
    m_.moves("umount '/mnt/old'", 1);
    m_.moves("set -e\ntest -d '/mnt/new' || mkdir -p '/mnt/new'\nbusybox mount '/dev/sdb1' '/mnt/new'\n", 1);
    const std::string entry = storagetest::newFstabEntry("0ld", "/mnt/new");
    // Hands just this script to the stub shell, which runs it for real, so that a line in its
    // middle can fail. A scripted reply could only fail the script as a whole.
    fake_.on([&](const platform::exec::Command& c) { return testsupport::scriptOf(c) == entry; }, shell_.reply());
    shell_.failing = "uci set fstab.@mount[-1].target=/mnt/new";
    EXPECT_EQ(call<service::NasDiskPartitionMount>(R"({"mountPoint":"/mnt/new","path":"/dev/sdb1","uuid":"0ld"})"),
              "error: add fstab failed");
    // declared()[1] is the mount script, the second command declared above. The entry script comes
    // last, with no uci commit behind it.
    EXPECT_THAT(m_.changes(), ElementsAre("umount '/mnt/old'", m_.declared()[1], entry));
    // The failing line is also the last one the shell saw: the script stops there and does not go
    // on with a half-written entry.
    EXPECT_EQ(shell_.calls().back(), "uci set fstab.@mount[-1].target=/mnt/new");
}

TEST_F(DiskPrepare, MountRefusesWithoutRunningAnything) {
    // Answers a path that, once trimmed, is relative or only the root; a well-formed path in a
    // forbidden place gets the other message.
    const std::string bad = "挂载点必须以/开头且至少一级目录，例如/mnt/mydata";
    struct Case {
        std::string body;
        std::string want;
    };
    const Case cases[] = {
        {R"({"mountPoint":"/","path":"/dev/sdb1","uuid":"0ld"})", bad},
        {R"({"mountPoint":"  / ","path":"/dev/sdb1","uuid":"0ld"})", bad},
        {R"({"mountPoint":"mnt/x","path":"/dev/sdb1","uuid":"0ld"})", bad},
        {R"({"mountPoint":"/etc","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"//etc/","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/../etc","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/./x","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/overlay","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/tmp","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        // A control byte would split the mount line and fstab's target.
        {R"({"mountPoint":"/mnt/a\nb","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/a\rb","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/a\tb","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/a\u0000b","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/mnt/a\u007fb","path":"/dev/sdb1","uuid":"0ld"})", "挂载点不合法"},
        {R"({"mountPoint":"/a","path":"/dev/sdb1","uuid":"other"})", "partition not found"},
        {R"({"mountPoint":"/a","path":"/dev/sdb2","uuid":"0ld"})", "partition not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::FakeExecutor fake;
        StagedMachine m(fake);
        // sdb1 is mounted at /mnt/old here, so there is something to unmount, and a check made
        // only after the umount would show up in changes().
        storagetest::install(fake, {.lsblk = withSystemDisk(usbDisk("/mnt/old", "0ld")), .bootSources = kBootSources});
        platform::io::StringReader r(c.body);
        auto got = service::NasDiskPartitionMount(platform::Context::background(), r);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.want);
        EXPECT_THAT(m.changes(), ElementsAre());
    }
}

}  // namespace
