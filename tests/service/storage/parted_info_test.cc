// The partition-table reader on recorded parted output, and the readers of the other outputs.
#include "service/storage/parted_info.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/storage/recorded_machine.h"

namespace {

using storagetest::TableProbe;

// Turns the whole result into one JSON string, so a case also fails on a key that is missing or
// extra. The probe comes in by value, which gives each call its own copy of what the case
// recorded.
std::string read(const std::string& name, bool withFree, const std::string& parted, TableProbe probe,
                 const service::SystemSources& sources = {}) {
    return platform::json::marshal(service::buildPartedInfo(name, withFree, parted, sources, probe)).value();
}

// Both free rows carry the number 1, the same as the first real partition, so the word "free" in
// the file system field is what sets them apart. Sizes count sectors of 512 bytes: 1953525168
// sectors make 1000204886016 bytes, shown as 931.5 GiB.
const std::string kNvme =
    "BYT;\n"
    "/dev/nvme0n1:1953525168s:nvme:512:512:gpt:Samsung SSD 970 EVO 1TB:;\n"
    "1:34s:2047s:2014s:free;\n"
    "1:2048s:1050623s:1048576s:fat32:EFI:boot, esp;\n"
    "2:1050624s:1953523711s:1952473088s:ext4:data:raid;\n"
    "1:1953523712s:1953525134s:1423s:free;\n";

TEST(PartedInfo, FromRecordedOutput) {
    TableProbe mounted;
    mounted.mounts = "/dev/sda1 on /boot type ext2 (rw)\n/dev/sda2 on /rom type squashfs (ro)\n";
    // Keyed by the bare partition name. The disk's used figure is the sum of both rows, 4300 +
    // 2560 = 6860 KiB or 6.7 MiB. Its total comes from the partition sizes in the parted output,
    // 16 MiB + 100 MiB = 116 MiB, not from the block counts here. 6860 of 118784 KiB is 5.8
    // percent, which is reported as 5.
    mounted.df = {
        {"sda1", "Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/sda1 16112 4300 11468 28% /boot\n"},
        {"sda2", "Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/sda2 2560 2560 0 100% /rom\n"}};
    // The rows are not in partition order, and the path in the sda10 row begins with the text of
    // /dev/sda1. The UUID "wrong" would turn up in the sda1 entry if the path were compared by its
    // beginning only.
    mounted.blockInfo =
        "/dev/sda2: UUID=\"f00d\" TYPE=\"squashfs\"\n/dev/sda1: UUID=\"84173db5-fa99-e35a-95c6\" "
        "LABEL=\"kernel\" TYPE=\"ext2\"\n/dev/sda10: UUID=\"wrong\"\n";
    TableProbe member;
    member.mdstat = "md0 : active raid1 sdf1[1] sdg1[0]\n";
    // The folder is the same text that the reader reports as the mount point of an array member,
    // with the blank at its end. This is why the expected entry for sdf1 has isReadOnly set.
    member.readOnlyDirs = {"Raid Member: md0 "};  // touch in no such folder fails
    struct Case {
        const char* name;
        std::string disk;
        bool withFree;
        std::string parted;
        TableProbe probe;
        std::string want;
    };
    // In the expected JSON the keys are in alphabetical order, and values that are empty, zero or
    // false are left out, while the two lists are written as null. The whole-device case shows it:
    // sdb starts at sector 0 and so has no secStart. Its single child keeps the disk's own name
    // and path and has no number, although parted prints 1. Free areas have neither name nor path.
    // Their size follows from the sectors: 2014 * 512 = 1031168 bytes, or 1007.0 KiB.
    const Case cases[] = {
        {"GPT on NVMe with its free areas",
         "nvme0n1",
         true,
         kNvme,
         {},
         R"({"childrens":[{"filesystem":"Free Space","secEnd":2047,"secStart":34,"sizeInt":"1031168","total":"1007.0 KiB"},)"
         R"({"filesystem":"fat32","name":"nvme0n1p1","number":1,"path":"/dev/nvme0n1p1","secEnd":1050623,)"
         R"("secStart":2048,"sizeInt":"536870912","total":"512.0 MiB"},)"
         R"({"filesystem":"ext4","isRaidOn":true,"name":"nvme0n1p2","number":2,"path":"/dev/nvme0n1p2",)"
         R"("secEnd":1953523711,"secStart":1050624,"sizeInt":"999666221056","total":"931.0 GiB"},)"
         R"({"filesystem":"Free Space","secEnd":1953525134,"secStart":1953523712,"sizeInt":"728576","total":"711.5 KiB"}],)"
         R"("members":null,"name":"nvme0n1","partLabelType":"GPT","path":"/dev/nvme0n1","size":"931.5 GiB",)"
         R"("sizeInt":"1000204886016","tranName":"nvme","venderModel":"Samsung SSD 970 EVO 1TB"})"},
        {"without free areas",
         "nvme0n1",
         false,
         kNvme,
         {},
         R"({"childrens":[{"filesystem":"fat32","name":"nvme0n1p1","number":1,"path":"/dev/nvme0n1p1",)"
         R"("secEnd":1050623,"secStart":2048,"sizeInt":"536870912","total":"512.0 MiB"},)"
         R"({"filesystem":"ext4","isRaidOn":true,"name":"nvme0n1p2","number":2,"path":"/dev/nvme0n1p2",)"
         R"("secEnd":1953523711,"secStart":1050624,"sizeInt":"999666221056","total":"931.0 GiB"}],)"
         R"("members":null,"name":"nvme0n1","partLabelType":"GPT","path":"/dev/nvme0n1","size":"931.5 GiB",)"
         R"("sizeInt":"1000204886016","tranName":"nvme","venderModel":"Samsung SSD 970 EVO 1TB"})"},
        {"msdos: usage from df, /rom counted but not kept, UUID of the exact path", "sda", false,
         "BYT;\n/dev/sda:2097152s:scsi:512:512:msdos:ATA QEMU HARDDISK:;\n1:2048s:34815s:32768s:ext2::boot;\n"
         "2:34816s:239615s:204800s:::;\n",
         mounted,
         R"({"childrens":[{"filesystem":"ext2","isSystemRoot":true,"mountPoint":"/boot","name":"sda1","number":1,)"
         R"("path":"/dev/sda1","secEnd":34815,"secStart":2048,"sizeInt":"16777216","total":"16.0 MiB","usage":28,)"
         R"("used":"4.2 MiB","uuid":"84173db5-fa99-e35a-95c6"}],"isSystemRoot":true,"members":null,"name":"sda",)"
         R"("partLabelType":"MBR","path":"/dev/sda","size":"1.0 GiB","sizeInt":"1073741824","total":"116.0 MiB",)"
         R"("tranName":"scsi","usage":5,"used":"6.7 MiB","venderModel":"ATA QEMU HARDDISK"})"},
        {"a file system on the whole device",
         "sdb",
         false,
         "BYT;\n/dev/sdb:31260672s:scsi:512:512:loop:SanDisk Cruzer:;\n1:0s:31260671s:31260672s:ext4::;\n",
         {},
         R"({"childrens":[{"filesystem":"ext4","name":"sdb","path":"/dev/sdb","secEnd":31260671,"sizeInt":"16005464064",)"
         R"("total":"14.9 GiB"}],"members":null,"name":"sdb","partLabelType":"LOOP","path":"/dev/sdb",)"
         R"("size":"14.9 GiB","sizeInt":"16005464064","tranName":"scsi","venderModel":"SanDisk Cruzer"})"},
        {"an unknown disk has no name",
         "sdz",
         true,
         "Error: Could not stat device /dev/sdz - No such file or directory.\n",
         {},
         R"({"childrens":null,"members":null})"},
        {"an unmounted array member shows its array", "sdf", false,
         "BYT;\n/dev/sdf:3907029168s:scsi:512:512:gpt:ATA WDC:;\n1:32768s:3907028991s:3906996224s:::raid;\n", member,
         R"({"childrens":[{"filesystem":"No FileSystem","isRaidOn":true,"isReadOnly":true,)"
         R"("mountPoint":"Raid Member: md0 ","name":"sdf1","number":1,"path":"/dev/sdf1","secEnd":3907028991,)"
         R"("secStart":32768,"sizeInt":"2000382066688","total":"1.8 TiB","used":"0 B"}],"members":null,)"
         R"("name":"sdf","partLabelType":"GPT","path":"/dev/sdf","size":"1.8 TiB","sizeInt":"2000398934016",)"
         R"("total":"1.8 TiB","tranName":"scsi","used":"0 B","venderModel":"ATA WDC"})"},
    };
    // Shared by all the cases, but only the sda case has a partition that matches: /dev/sda1 sets
    // isSystemRoot on that partition and on its disk. The docker value equals none of the device
    // paths used here.
    service::SystemSources sources{.bootParts = {"/dev/sda1"}, .dockerPart = "NOTFOUND"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.disk, c.withFree, c.parted, c.probe, sources), c.want);
    }
}

TEST(PartedInfo, FieldsOfALine) {
    struct Case {
        const char* line;
        std::vector<std::string> want;  // number, sec_start, sec_end, size, fs, tag_name, flags
    };
    // Fields are taken by position, and each one ends at a colon or at the closing semicolon. Free
    // rows stop after the fifth field, so the last two read as empty. The three colons after
    // 204800s enclose three empty fields, and the blank inside "boot, esp" is kept.
    const Case cases[] = {
        {"1:2048s:1050623s:1048576s:fat32:EFI:boot, esp;",
         {"1", "2048s", "1050623s", "1048576s", "fat32", "EFI", "boot, esp"}},
        {"1:34s:2047s:2014s:free;", {"1", "34s", "2047s", "2014s", "free", "", ""}},
        {"2:34816s:239615s:204800s:::;", {"2", "34816s", "239615s", "204800s", "", "", ""}},
        {"3:1s:2s", {"3", "1s", "", "", "", "", ""}},  // text after the last separator is no field
    };
    // The order is that of the columns in a parted row, and the wanted values use the same index.
    // Every case must therefore list seven strings, since the loop reads them without a bounds
    // check.
    const std::vector<std::string> keys{"number", "sec_start", "sec_end", "size", "fs", "tag_name", "flags"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto got = service::parsePartedInfo(keys, c.line);
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(got[keys[i]], c.want[i]) << keys[i];
    }
}

// The names that get a "p" before the number all end in a digit, while sda ends in a letter.
// Joined directly, md127 and 2 would give md1272, which reads as a different device. A leading
// /dev/ is carried through.
TEST(PartedInfo, DiskToPart) {
    EXPECT_EQ(service::diskToPart("sda", "1"), "sda1");
    EXPECT_EQ(service::diskToPart("nvme0n1", "1"), "nvme0n1p1");
    EXPECT_EQ(service::diskToPart("/dev/mmcblk0", "1"), "/dev/mmcblk0p1");
    EXPECT_EQ(service::diskToPart("md127", "2"), "md127p2");
}

TEST(OutputReaders, MountUuidUsageAndMembership) {
    // The sda10 row comes first, so a search by the beginning of the name would answer /mnt/ten
    // for sda1. A mount point is read up to its first blank, which makes "/mnt/a b" come back as
    // /mnt/a.
    const std::string mounts = "/dev/sda10 on /mnt/ten type ext4 (rw)\n/dev/sda1 on /mnt/a b type ext4 (rw)\n";
    EXPECT_EQ(service::mountPointIn(mounts, "sda1"), "/mnt/a");
    EXPECT_EQ(service::mountPointIn(mounts, "sda10"), "/mnt/ten");
    // Both rows begin with /dev/sda, yet the disk itself is not mounted: the name has to match in
    // full, and no match gives nullopt instead of an empty string.
    EXPECT_EQ(service::mountPointIn(mounts, "sda"), std::nullopt);
    EXPECT_EQ(service::mountPointIn(mounts, "sda.*"), std::nullopt) << "the name is matched as written";

    // Columns are separated by runs of blanks, as after /dev/sdb1, and the third one is the used
    // amount, kept as text.
    EXPECT_EQ(service::usageIn("Filesystem 1K-blocks Used Available Use% Mounted on\n"
                               "/dev/sdb1  61255492 1234 58075568   1% /mnt/sdb1\n")
                  .usedKiB,
              "1234");
    // An error message from df has no usage row, so the percentage stays empty.
    EXPECT_EQ(service::usageIn("df: /dev/sdq: can't find mount point\n").percent, "");

    struct Member {
        const char* name;
        const char* want;
    };
    // Covers names with and without a "p" before the partition number, a member marked (F), which
    // still counts, and a detail line below an array that names no member.
    const std::string mdstat =
        "Personalities : [raid1] [raid0]\n"
        "md1 : active raid0 nvme0n1p2[1] mmcblk0p3[0]\n"
        "md0 : active raid1 sdb1[2](F) sdaa1[0]\n      bitmap: 0/8 pages\n";
    // A disk counts as a member when one of its partitions is listed: sdb through sdb1, nvme0n1
    // through nvme0n1p2. A shared beginning is not enough. After sda the listed sdaa1 goes on with
    // a letter, and after nvme0n the rest is 1p2, which is no partition number. The blank at the
    // end belongs to the text.
    const Member members[] = {
        {"sdb1", "Raid Member: md0 "},    {"sdb", "Raid Member: md0 "},       {"sda", ""},
        {"sdaa", "Raid Member: md0 "},    {"nvme0n1", "Raid Member: md1 "},   {"nvme0n", ""},
        {"mmcblk0", "Raid Member: md1 "}, {"mmcblk0p3", "Raid Member: md1 "}, {"sdb12", ""},
    };
    for (const auto& m : members) EXPECT_EQ(service::raidMemberIn(mdstat, m.name), m.want) << m.name;
}

}  // namespace
