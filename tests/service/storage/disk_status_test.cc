// The NAS disk list from recorded outputs: filters, sums, flags and the free-space entry.
#include "service/storage/disk_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/json/json.h"
#include "service/storage/all_disks.h"
#include "service/storage/recorded_machine.h"

namespace {

using storagetest::Recorded;
using testing::HasSubstr;

// Joins ready-made device objects into the JSON document lsblk prints. The comma is put before
// each element but the first, so one device gives no stray comma and an empty vector still gives
// valid JSON with an empty array.
std::string listing(const std::vector<std::string>& devices) {
    std::string out = R"({"blockdevices":[)";
    for (size_t i = 0; i < devices.size(); ++i) out += (i ? "," : "") + devices[i];
    return out + "]}";
}

// An OpenWrt disk: kernel, squashfs at /rom, /boot (32 MiB) and /overlay, and `free`
// bytes left unpartitioned.
std::string systemDisk(uint64_t free) {
    // The disk size is the sum of the four partitions below plus the free part, so the
    // unpartitioned rest equals the argument exactly. With 2147483648 free it is 1228931072 +
    // 2147483648 = 3376414720, the sizeInt expected further down. Changing a partition size in the
    // JSON means changing this sum too.
    uint64_t size = 16777216ull + 104857600 + 33554432 + 1073741824 + free;
    // The used bytes are written as numbers for sda2 and sda3 but as text for sda4, so the sum
    // over this disk comes out right only if both spellings are read: 104857600 + 1048576 +
    // 10485760 = 116391936.
    return R"({"name":"sda","size":)" + std::to_string(size) + R"(,"type":"disk","path":"/dev/sda","pttype":"gpt",
      "children":[
        {"name":"sda1","size":16777216,"type":"part","fstype":"ext4","label":"kernel","path":"/dev/sda1"},
        {"name":"sda2","mountpoint":"/rom","size":104857600,"type":"part","fstype":"squashfs","fsused":104857600,
         "path":"/dev/sda2"},
        {"name":"sda3","mountpoint":"/boot","size":33554432,"type":"part","fstype":"ext4","fsused":1048576,
         "path":"/dev/sda3"},
        {"name":"sda4","mountpoint":"/overlay","size":1073741824,"type":"part","fstype":"ext4","fsused":"10485760",
         "path":"/dev/sda4"}]})";
}

// Mount point to source device, as the boot lookups answer it for systemDisk. The source of "/" is
// an overlay that names a directory, not a device, so the partitions are found through the other
// three entries.
const std::map<std::string, std::string> kStatusBootSources{
    {"/overlay", "/dev/sda4"}, {"/rom", "/dev/sda2"}, {"/boot", "/dev/sda3"}, {"/", "overlayfs:/overlay"}};

// Shared pieces for tests that need a single machine. The table tests below build their own tree
// and executor per row instead, so that files and recorded scripts of one row cannot reach the
// next.
class DiskList : public testing::Test {
protected:
    // Gives one string for both outcomes: the marshalled list, or the error message behind "error:
    // ". A test can then compare the result without unpacking it first.
    std::string run(const Recorded& r) {
        storagetest::install(fake_, r);
        auto result = service::getDisksStatus(platform::Context::background());
        if (!result) return "error: " + result.error().message();
        return platform::json::marshal(*result).value();
    }
    // Meaningful only after run(), since it returns what the executor has recorded up to now.
    std::vector<std::string> scripts() const { return fake_.scripts(); }

    // Files are written under their absolute system paths, such as /proc/self/mountinfo, and must
    // be there before run() reads the machine.
    testsupport::FixtureTree fx_;
    testsupport::FakeExecutor fake_;
};

// Compares the complete JSON, so a renamed key, a changed order or a zero value that is no longer
// left out shows up here.
TEST_F(DiskList, FromRecordedOutputs) {
    struct Case {
        const char* name;
        Recorded r;
        const char* mdstat;  // null: no md driver
        // The exact JSON, or only the beginning of the message when it starts with "error: ".
        std::string want;
    };
    // Totals come from the partition size and not from fssize: 16000000000 bytes give 14.9 GiB,
    // where fssize would give 14.6. The percentage is calculated and cut, not taken from lsblk:
    // 1500000000 of 16000000000 is 9.375, so 9, although lsblk says 10%. A zero percentage is left
    // out, as for /overlay with 10 MiB of 1 GiB. On sde the dropped 32 MiB partition still counts:
    // 33554432 + 1966445568 = 2000000000. A disk with a sata transport is flagged external just
    // like the usb one, while disks without a transport are not.
    const Case cases[] = {
        {"a USB stick without a partition table is its own single partition",
         {.lsblk = listing({R"({"name":"sdb","mountpoint":"/mnt/sdb","uuid":"1b2c","ro":false,"size":16000000000,
             "type":"disk","fstype":"ext4","fssize":15700000000,"fsused":"1500000000","fsuse%":"10%",
             "vendor":"SanDisk ","model":"Cruzer Blade    ","serial":"4C53","path":"/dev/sdb","pttype":null,
             "tran":"usb","label":null})"})},
         nullptr,
         R"({"disks":[{"childrens":[{"filesystem":"ext4","mountPoint":"/mnt/sdb","name":"sdb","path":"/dev/sdb",)"
         R"("sizeInt":"16000000000","total":"14.9 GiB","usage":9,"used":"1.4 GiB","uuid":"1b2c"}],)"
         R"("isExternalDisk":true,"members":null,"name":"sdb","partLabelType":"LOOP","path":"/dev/sdb",)"
         R"("size":"14.9 GiB","sizeInt":"16000000000","total":"14.9 GiB","tranName":"usb","usage":9,)"
         R"("used":"1.4 GiB","usedInt":"1500000000","venderModel":"SanDisk Cruzer Blade 4C53"}]})"},
        {"a 500 MB disk is dropped, a 1,000,000,000-byte one kept",
         {.lsblk = listing({R"({"name":"sdc","size":500000000,"type":"disk","path":"/dev/sdc","pttype":"dos"})",
                            R"({"name":"sdd","size":1000000000,"type":"disk","path":"/dev/sdd","pttype":"dos",
                                "tran":"sata","vendor":"ATA     ","model":"X"})"})},
         nullptr,
         R"({"disks":[{"childrens":[],"isExternalDisk":true,"members":null,"name":"sdd","partLabelType":"MBR",)"
         R"("path":"/dev/sdd","size":"953.7 MiB","sizeInt":"1000000000","total":"0 B","tranName":"sata",)"
         R"("used":"0 B","usedInt":"0","venderModel":"ATA X"}]})"},
        {"system disk: 32 MiB boot listed, kernel and /rom not; data disk: 32 MiB dropped but counted",
         {.lsblk = listing({systemDisk(2147483648), R"({"name":"sde","size":2000000000,"type":"disk",
             "path":"/dev/sde","pttype":"gpt","children":[
               {"name":"sde1","mountpoint":"/mnt/sde1","size":33554432,"type":"part","fstype":"ext4",
                "fsused":1048576,"path":"/dev/sde1"},
               {"name":"sde2","size":1966445568,"type":"part","path":"/dev/sde2"}]})"}),
          .bootSources = kStatusBootSources},
         nullptr,
         R"({"disks":[{"childrens":[)"
         R"({"filesystem":"ext4","isSystemRoot":true,"mountPoint":"/boot","name":"sda3","path":"/dev/sda3",)"
         R"("sizeInt":"33554432","total":"32.0 MiB","usage":3,"used":"1.0 MiB"},)"
         R"({"filesystem":"ext4","isSystemRoot":true,"mountPoint":"/overlay","name":"sda4","path":"/dev/sda4",)"
         R"("sizeInt":"1073741824","total":"1.0 GiB","used":"10.0 MiB"},)"
         R"({"filesystem":"Free Space","name":"Free Space","sizeInt":"2147483648","total":"2.0 GiB"}],)"
         R"("isSystemRoot":true,"members":null,"name":"sda","partLabelType":"GPT","path":"/dev/sda",)"
         R"("size":"3.1 GiB","sizeInt":"3376414720","total":"1.1 GiB","usage":9,"used":"111.0 MiB",)"
         R"("usedInt":"116391936"},)"
         R"({"childrens":[{"filesystem":"No FileSystem","name":"sde2","path":"/dev/sde2","sizeInt":"1966445568",)"
         R"("total":"1.8 GiB","used":"0 B"}],"members":null,"name":"sde","partLabelType":"GPT","path":"/dev/sde",)"
         R"("size":"1.9 GiB","sizeInt":"2000000000","total":"1.9 GiB","used":"1.0 MiB","usedInt":"1048576"}]})"},
        {"an array member's disk is left to the RAID list; sda is not sdaa",
         {.lsblk = listing({R"({"name":"sda","size":2000000000,"type":"disk","path":"/dev/sda","pttype":"gpt"})",
                            R"({"name":"sdf","size":2000000000,"type":"disk","path":"/dev/sdf","pttype":"gpt",
                                "children":[{"name":"sdf1","size":1999000000,"type":"part",
                                "fstype":"linux_raid_member","path":"/dev/sdf1"}]})"})},
         "Personalities : [raid1]\nmd0 : active raid1 sdf1[1] sdaa1[0]\n"
         "      1953382464 blocks super 1.2 [2/2] [UU]\n\nunused devices: <none>\n",
         R"({"disks":[{"childrens":[],"members":null,"name":"sda","partLabelType":"GPT","path":"/dev/sda",)"
         R"("size":"1.9 GiB","sizeInt":"2000000000","total":"0 B","used":"0 B","usedInt":"0"}]})"},
        {"swap: a swap device is skipped, a swap partition gets no probe; a read-only mount point with "
         "shell characters",
         {.lsblk = listing({R"({"name":"zram0","mountpoint":"[SWAP]","size":2000000000,"type":"disk",
                                "fstype":"swap","path":"/dev/zram0"})",
                            R"({"name":"sdg","size":2000000000,"type":"disk","path":"/dev/sdg","pttype":"gpt",
                                "children":[
               {"name":"sdg1","mountpoint":"[SWAP]","size":1073741824,"type":"part","fstype":"swap",
                "path":"/dev/sdg1"},
               {"name":"sdg2","mountpoint":"/mnt/it's $(reboot) now","size":900000000,"type":"part",
                "fstype":"ext4","fsused":0,"path":"/dev/sdg2"}]})"}),
          .readOnly = {"/mnt/it's $(reboot) now"}},
         nullptr,
         R"({"disks":[{"childrens":[{"filesystem":"swap","mountPoint":"[SWAP]","name":"sdg1","path":"/dev/sdg1",)"
         R"("sizeInt":"1073741824","total":"1.0 GiB","used":"0 B"},)"
         R"({"filesystem":"ext4","isReadOnly":true,"mountPoint":"/mnt/it's $(reboot) now","name":"sdg2",)"
         R"("path":"/dev/sdg2","sizeInt":"900000000","total":"858.3 MiB","used":"0 B"}],"members":null,)"
         R"("name":"sdg","partLabelType":"GPT","path":"/dev/sdg","size":"1.9 GiB","sizeInt":"2000000000",)"
         R"("total":"1.8 GiB","used":"0 B","usedInt":"0"}]})"},
        {"an old lsblk writing sizes and flags as text fails the list",
         {.lsblk = listing({R"({"name":"sda","ro":"0","size":"1000000000","type":"disk"})"})},
         nullptr,
         "error: json: cannot unmarshal string into Go struct field "},
        {"lsblk failing fails the list", {.lsblk = "", .lsblkStatus = 1}, nullptr, "error: exit status 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        testsupport::FixtureTree fx;
        // Must precede the call below. A null leaves the file out altogether, which stands for a
        // kernel without the md driver and differs from an empty file.
        if (c.mdstat) fx.write("/proc/mdstat", c.mdstat);
        storagetest::install(fake, c.r);
        auto result = service::getDisksStatus(platform::Context::background());
        std::string got = result ? platform::json::marshal(*result).value() : "error: " + result.error().message();
        // Errors are matched by their beginning because the JSON message goes on with the name of
        // the struct field, which the table leaves out.
        if (c.want.starts_with("error: "))
            EXPECT_THAT(got, testing::StartsWith(c.want));
        else
            EXPECT_EQ(got, c.want);
        // Checked for each row, not just the swap one. lsblk puts the text [SWAP] where a mount
        // point would stand, and it is no directory, so a read-only probe built from it would try
        // to create a file at a meaningless relative path.
        for (const auto& s : fake.scripts()) EXPECT_THAT(s, testing::Not(HasSubstr("[SWAP]"))) << "a swap probe ran";
    }
}

// Pins the limit for the extra entry: the unpartitioned rest must be larger than 1073741824 bytes,
// not equal to it.
TEST_F(DiskList, FreeSpaceEntryOnlyPastOneGiB) {
    struct Case {
        uint64_t free;
        const char* last;  // the last entry's sizeInt, or the /overlay partition's
    };
    // The second and third rows lie one byte apart on both sides of the limit. The last row has no
    // unpartitioned space at all and ends with the /overlay partition, like the second.
    const Case cases[] = {
        {2147483648, "2147483648"},
        {1073741824, "1073741824"},  // exactly 1 GiB: the last entry stays /overlay (1 GiB itself)
        {1073741825, "1073741825"},
        {0, "1073741824"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        testsupport::FakeExecutor fake;
        storagetest::install(fake, {.lsblk = listing({systemDisk(c.free)}), .bootSources = kStatusBootSources});
        auto result = service::getDisksStatus(platform::Context::background());
        ASSERT_TRUE(result) << result.error().message();
        // Has to be an ASSERT, because the next line indexes the first disk and would read past
        // the end of an empty list.
        ASSERT_EQ(result->Disks.size(), 1u);
        // The free-space entry is placed after the partitions, so looking at the last child is
        // enough to tell whether it was added.
        const auto& last = result->Disks[0].Childrens->back();
        EXPECT_EQ(last.SizeInt, c.last);
        // The size alone cannot decide the row with exactly 1 GiB free: a free-space entry and
        // sda4 would both show 1073741824. Only the name tells them apart.
        EXPECT_EQ(last.Name, c.free > 1073741824 ? "Free Space" : "sda4");
    }
}

// The mount point holds a quote, blanks and a command substitution. Each of them would change the
// meaning of the probe command if the path were not passed as one quoted word.
TEST_F(DiskList, ProbesEachMountPointAsOneWord) {
    const std::string dir = "/mnt/it's $(reboot) now";
    run({.lsblk = listing({R"({"name":"sdg","size":2000000000,"type":"disk","path":"/dev/sdg","pttype":"gpt",
        "children":[{"name":"sdg2","mountpoint":"/mnt/it's $(reboot) now","size":900000000,"type":"part",
        "fstype":"ext4","path":"/dev/sdg2"}]})"})});
    // Inside single quotes the shell leaves $(reboot) as plain text. The quote in the name is
    // written by closing the string, adding an escaped quote and opening it again. The probe
    // creates a file and removes it, so both commands are looked for. A superset is enough because
    // reading the list runs other scripts as well.
    EXPECT_THAT(scripts(), testing::IsSupersetOf({"touch '/mnt/it'\\''s $(reboot) now/.readonly_test'",
                                                  "rm -f '/mnt/it'\\''s $(reboot) now/.readonly_test'"}));
}

// Checks the flag on two levels: the disk carries it as soon as the data root is found on it, a
// partition only when it is the one that holds the data root.
TEST_F(DiskList, ContainerRootFlags) {
    const std::string disk = listing({systemDisk(0)});
    struct Case {
        const char* name;
        std::string dataRoot;
        // Mount source for each path that is looked up for the data root. It is kept apart from
        // the boot sources, which are the same in all rows.
        std::map<std::string, std::string> sources;
        std::string dockerPart;  // which partition carries the flag, or "disk" for the disk only
    };
    // In the overlay row the first answer is overlayfs:/overlay/upper/opt/docker. The path after
    // the colon is looked up again and gives /dev/sda3. The path lies below /overlay, which is
    // sda4, so a guess from the path would flag the wrong partition. In the loop0 row the disk is
    // flagged but none of its listed partitions, as the /rom partition is not in the list.
    const Case cases[] = {
        {"no data root configured", "", {}, ""},
        {"the data root's own device", "/opt/docker", {{"/opt/docker", "/dev/sda4"}}, "sda4"},
        {"an overlay: the second lookup decides",
         "/opt/docker",
         {{"/opt/docker", "overlayfs:/overlay/upper/opt/docker"}, {"/overlay/upper/opt/docker", "/dev/sda3"}},
         "sda3"},
        {"the squashfs under /rom with the data root on loop0", "/opt/docker", {{"/opt/docker", "/dev/loop0"}}, "disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        storagetest::install(
            fake,
            {.lsblk = disk, .bootSources = kStatusBootSources, .dataRoot = c.dataRoot, .dataRootSources = c.sources});
        auto result = service::getDisksStatus(platform::Context::background());
        ASSERT_TRUE(result) << result.error().message();
        const auto& d = result->Disks.at(0);
        EXPECT_EQ(d.IsDockerRoot, !c.dockerPart.empty());
        // No partition is called "disk" and none has an empty name, so in those rows the
        // comparison expects the flag to be off for all of them.
        for (const auto& p : *d.Childrens) EXPECT_EQ(p.IsDockerRoot, p.Name == c.dockerPart) << p.Name;
    }
}

// /rom reported as /dev/root by findmnt: only the device numbers show that the small eMMC
// carries the system, which keeps it in the list.
TEST_F(DiskList, SystemDiskByDeviceNumbers) {
    // The third field is the device number. /rom is on 179:2, and its source /dev/root names no
    // entry in the disk list. /overlay is on 7:0, a loop device, which has to be followed to its
    // backing file.
    fx_.write("/proc/self/mountinfo",
              "17 1 179:2 / /rom ro,relatime - squashfs /dev/root ro\n"
              "18 1 0:17 / / rw - overlay overlayfs:/overlay rw\n"
              "19 17 7:0 / /overlay rw,noatime - f2fs /dev/loop0 rw\n");
    // The link target ends in mmcblk0/mmcblk0p2, so the directory above the partition names the
    // whole disk. That is the step from 179:2 to the disk in the listing.
    fx_.symlink("../../devices/platform/mmc/mmcblk0/mmcblk0p2", "/sys/dev/block/179:2");
    // In sysfs this file exists for partitions and not for whole disks, which is how the two can
    // be told apart.
    fx_.write("/sys/class/block/mmcblk0p2/partition", "2\n");
    fx_.symlink("../../devices/virtual/block/loop0", "/sys/dev/block/7:0");
    // The image lies below /rom, so the loop device behind /overlay leads back to the same eMMC
    // and not to a second disk.
    fx_.write("/sys/block/loop0/loop/backing_file", "/rom/overlay.img\n");
    // At 536870912 bytes the disk is below the size at which data disks are kept, so it stays in
    // the list only if it is recognised as the system disk.
    auto out = run({.lsblk = listing({R"({"name":"mmcblk0","size":536870912,"type":"disk","path":"/dev/mmcblk0",
        "pttype":"dos","children":[{"name":"mmcblk0p1","size":16777216,"type":"part","fstype":"vfat",
        "path":"/dev/mmcblk0p1"},{"name":"mmcblk0p2","size":104857600,"type":"part","mountpoint":"/rom",
        "fstype":"squashfs","path":"/dev/mmcblk0p2"}]})"}),
                    .bootSources = {{"/rom", "/dev/root"}, {"/", "overlayfs:/overlay"}}});
    // Neither partition is listed, yet both are counted: 16777216 + 104857600 bytes are 116.0 MiB.
    // The remaining 415236096 bytes are less than 1 GiB, so there is no free-space entry and the
    // children stay an empty array.
    EXPECT_EQ(out, R"({"disks":[{"childrens":[],"isSystemRoot":true,"members":null,"name":"mmcblk0",)"
                   R"("partLabelType":"MBR","path":"/dev/mmcblk0","size":"512.0 MiB","sizeInt":"536870912",)"
                   R"("total":"116.0 MiB","used":"0 B","usedInt":"0"}]})");
}

// A warning needs three things together: monitoring is on, the disk has its own line in the
// settings file, and its health did not read as passed.
TEST_F(DiskList, SmartWarningOnMonitoredDisksOnly) {
    const std::string disks = listing({R"({"name":"sdb","size":2000000000,"type":"disk","path":"/dev/sdb"})",
                                       R"({"name":"sdc","size":2000000000,"type":"disk","path":"/dev/sdc"})"});
    const std::string failing =
        "=== START OF READ SMART DATA SECTION ===\n"
        "SMART overall-health self-assessment test result: FAILED!\n";
    const std::string passing =
        "=== START OF READ SMART DATA SECTION ===\n"
        "SMART overall-health self-assessment test result: PASSED\n";
    struct Case {
        const char* name;
        const char* conf;  // null: no /etc/smartd.conf
        bool running;
        // Text smartctl prints for each disk. In rows where a disk must not be read it still says
        // FAILED, so that reading it anyway would turn the expected false into true.
        std::string sdb, sdc;  // smartctl outputs
        bool warnB, warnC;
    };
    // The state line in the file wins over the process: "state false" keeps monitoring off
    // although the daemon runs, and "state true" turns it on although it does not. Without such a
    // line the running daemon decides. Without the file nothing is monitored, whatever the daemon
    // does. In the last row the sleeping disk prints no health line, and that counts as a warning,
    // not as passed.
    const Case cases[] = {
        {"no settings file", nullptr, true, failing, failing, false, false},
        {"monitoring off in the file", "# smartd state false\n/dev/sdb -W 5,0,50\n", true, failing, failing, false,
         false},
        {"on: only the configured disk is read", "# smartd state true\n/dev/sdb -W 5,0,50\n", false, failing, failing,
         true, false},
        {"on by the running daemon, health passed", "DEFAULT -n standby\n/dev/sdb -W 5,0,50\n/dev/sdc -W 5,0,50\n",
         true, passing, failing, false, true},
        {"a sleeping disk has no health", "# smartd state true\n/dev/sdb -W 5,0,50\n", false,
         "Device is in STANDBY mode, exit(2)\n", passing, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree fx;
        testsupport::FakeExecutor fake;
        if (c.conf) fx.write("/etc/smartd.conf", c.conf);
        storagetest::install(
            fake, {.lsblk = disks, .smartctl = {{"sdb", c.sdb}, {"sdc", c.sdc}}, .smartdRunning = c.running});
        // The two disks name no partition table type. This rule answers any parted command with
        // empty output, so the rows need no recording for it.
        fake.on([](const platform::exec::Command& cmd) { return testsupport::scriptOf(cmd).starts_with("parted "); },
                {});
        auto result = service::getDisksStatus(platform::Context::background());
        ASSERT_TRUE(result) << result.error().message();
        // Both disks are large enough to be kept and come back in listing order, which the fixed
        // indices below rely on.
        ASSERT_EQ(result->Disks.size(), 2u);
        EXPECT_EQ(result->Disks[0].SmartWarning, c.warnB);
        EXPECT_EQ(result->Disks[1].SmartWarning, c.warnC);
    }
}

// One machine goes through three states of /proc/mdstat in turn: absent, unreadable and listing an
// array. The recorded commands stay the same, so the differences come from that file alone.
TEST(AllDisks, DisksThenArrays) {
    testsupport::FixtureTree fx;
    testsupport::FakeExecutor fake;
    Recorded r{.lsblk = listing({R"({"name":"sdf","size":2000000000,"type":"disk","path":"/dev/sdf","pttype":"gpt",
        "children":[{"name":"sdf1","size":1999000000,"type":"part","fstype":"linux_raid_member","path":"/dev/sdf1"}]})",
                                 R"({"name":"sdh","size":2000000000,"type":"disk","path":"/dev/sdh"})"}),
               .mount = "/dev/md0 on /mnt/md0 type ext4 (rw)\n",
               .df = {{"md0",
                       "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                       "/dev/md0 1000000 250000 750000 25% /mnt/md0\n"}},
               .parted = {{"md0",
                           "BYT;\n/dev/md0:3903488s:md:512:512:loop:Linux Software RAID Array:;\n"
                           "1:0s:3903487s:3903488s:ext4::;\n"}}};
    storagetest::install(fake, r);
    fake.onScript("mdadm -D '/dev/md0'", {"/dev/md0:\n           Version : 1.2\n             State : clean \n"});

    auto none = service::getAllDisks(platform::Context::background());
    ASSERT_TRUE(none) << "no md driver means no arrays: " << none.error().message();
    ASSERT_EQ(none->size(), 2u) << "sdf is a member only when mdstat says so";

    // A directory at this path exists but cannot be read as a file. This must fail, unlike an
    // absent file: going on would show array members as ordinary disks.
    fx.mkdir("/proc/mdstat");  // there, but not readable as a file
    auto unreadable = service::getAllDisks(platform::Context::background());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(), "读取raid配置文件失败");

    // The directory has to go first, or the regular file could not be created under the same name.
    std::filesystem::remove(fx.path("/proc/mdstat"));
    fx.write("/proc/mdstat", "Personalities : [raid1]\nmd0 : active raid1 sdf1[0]\n      1951744 blocks\n");
    auto all = service::getAllDisks(platform::Context::background());
    ASSERT_TRUE(all) << all.error().message();
    // Still two entries, but not the same two: sdf has left the list as a member of md0, and md0
    // has been added behind sdh.
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].Name, "sdh");
    // The size is 3903488 sectors of 512 bytes, 1998585856. The two percentages have different
    // bases: the partition shows 25 from df, 250000 of 1000000 blocks, while the array compares
    // the same 256000000 used bytes with its full size, which is 12.8 and is cut to 12.
    EXPECT_EQ(platform::json::marshal((*all)[1]).value(),
              R"({"active":"active","childrens":[{"filesystem":"ext4","mountPoint":"/mnt/md0","name":"md0",)"
              R"("path":"/dev/md0","sizeInt":"1998585856","total":"1.9 GiB","usage":25,"used":"244.1 MiB"}],)"
              R"("level":"raid1","members":["/dev/sdf1"],"name":"md0","partLabelType":"LOOP","path":"/dev/md0",)"
              R"("size":"1.9 GiB","sizeInt":"1998585856","status":"clean ","total":"1.9 GiB","tranName":"md",)"
              R"("usage":12,"used":"244.1 MiB","venderModel":"Linux Software RAID Array"})");
}

TEST(NasDiskStatus, WrapsTheListOrFails) {
    testsupport::FakeExecutor fake;
    storagetest::install(fake, {});
    auto ok = service::GetNasDiskStatus(platform::Context::background());
    ASSERT_TRUE(ok);
    // With no disks the reply must hold an empty array, not null, so that a reader can loop over
    // it.
    EXPECT_EQ(platform::json::marshal(*ok).value(), R"({"result":{"disks":[]}})");

    testsupport::FakeExecutor failing;
    storagetest::install(failing, {.lsblk = "lsblk: unknown column", .lsblkStatus = 1});
    auto err = service::GetNasDiskStatus(platform::Context::background());
    ASSERT_FALSE(err);
    // The message comes from the exit status; the text lsblk printed does not appear in it.
    EXPECT_EQ(err.error().message(), "exit status 1");
}

// lsblk writes some figures as numbers and some as text, depending on the column. Whatever cannot
// be read as a size becomes 0 instead of an error.
TEST(ToUint64, NumberOrText) {
    struct Case {
        const char* json;
        uint64_t want;
    };
    // The second row is the largest 64-bit value; going through a double would round it to 2^64,
    // which no longer fits. A fraction is cut from a number, so 1500000000.9 gives 1500000000, but
    // text must be a whole number, so "1.5" gives 0. Negative and too large values give 0 as well
    // and do not wrap around.
    const Case cases[] = {
        {"1500000000", 1500000000},
        {"18446744073709551615", 18446744073709551615ull},
        {"1500000000.9", 1500000000},
        {"\"1500000000\"", 1500000000},
        {"\"1.5\"", 0},
        {"\"\"", 0},
        {"\"-1\"", 0},
        {"null", 0},
        {"1e30", 0},
        {"-5.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        platform::json::Value v;
        // unmarshal returns an error object, so false means that it worked.
        ASSERT_FALSE(platform::json::unmarshal(c.json, v));
        EXPECT_EQ(service::toUint64(v), c.want);
    }
}

}  // namespace
