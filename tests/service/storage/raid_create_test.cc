// Creating an array: the offer of member disks, the level table, the commands in order up to
// the mounted file system, and every refusal before a disk is touched.
#include "service/storage/raid_create.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/core/request_body.h"
#include "service/storage/raid_machine.h"
#include "support/background.h"

namespace {

using storagetest::addArray;
using storagetest::erase;
using storagetest::raidPart;
using testing::ElementsAre;
using testsupport::Reply;

using testsupport::kBg;

class RaidCreate : public storagetest::RaidMachine {
protected:
    // Folds every outcome into one string: the created array as JSON, or "error: " and the
    // message, whether parsing or creation failed. The two empty arguments leave out the optional
    // parts of raidCreate that these tests don't use.
    std::string run(const std::string& body) {
        platform::io::StringReader r(body);
        models::RaidCreateRequest req;
        if (auto e = service::getBody(req, r)) return "error: " + e.message();
        auto got = service::raidCreate(kBg, req, {}, {});
        if (!got) return "error: " + got.error().message();
        return platform::json::marshal(*got).value();
    }
};

// The disks in use are left out: the system disk, the mounted one and md0's members. The second
// half checks that having nothing to offer is still a success.
TEST_F(RaidCreate, OffersFreeWholeDisksOnly) {
    install();
    auto got = service::RaidGetCreateList(kBg);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(platform::json::marshal(*got).value(),
              R"({"result":{"members":[{"model":"ACME Dsdb Ssdb","name":"sdb","path":"/dev/sdb","sizeStr":"1.9 GiB"},)"
              R"({"model":"ACME Dsdc Ssdc","name":"sdc","path":"/dev/sdc","sizeStr":"1.9 GiB"},)"
              R"({"model":"ACME Dnvme0n1 Snvme0n1","name":"nvme0n1","path":"/dev/nvme0n1","sizeStr":"1.9 GiB"}]}})");

    // Replaces the whole file, so md0 is gone and the three disks offered above are now members of
    // md1.
    fx_.write("/proc/mdstat", "md1 : active raid1 sdb1[0] sdc1[1] nvme0n1p1[2]\n");
    testsupport::FakeExecutor fake;
    // sdb is the one disk listed now, and it belongs to md1, so the list is empty. An empty list
    // is written as null, not as [].
    storagetest::install(fake, {.lsblk = R"({"blockdevices":[)" + storagetest::disk("sdb", "usb") + "]}"});
    got = service::RaidGetCreateList(kBg);
    ASSERT_TRUE(got);
    EXPECT_EQ(platform::json::marshal(*got).value(), R"({"result":{"members":null}})");
}

// The words must match exactly: upper case, a leading space or the bare number "5" is not a level.
// mdadm gets the number without the "raid" prefix, except for linear, which keeps its word.
TEST(RaidLevels, WordMinimumAndMdadmLevel) {
    struct Case {
        const char* word;
        const char* mdadm;
        size_t min;
    };
    const Case cases[] = {{"linear", "linear", 2}, {"raid0", "0", 2}, {"raid1", "1", 2},
                          {"raid5", "5", 3},       {"raid6", "6", 3}, {"raid10", "10", 4}};
    for (const auto& c : cases) {
        auto level = service::raidLevel(c.word);
        // Stops the test before an empty result is dereferenced on the next lines.
        ASSERT_TRUE(level) << c.word;
        EXPECT_EQ(level->mdadm, c.mdadm);
        EXPECT_EQ(level->minMembers, c.min) << c.word;
    }
    for (const char* word : {"", "raid", "RAID1", "raid7", "5", " raid1"})
        EXPECT_FALSE(service::raidLevel(word)) << word;
}

// md0 and md1 exist, so the array is md2; the NVMe disk's member is nvme0n1p1.
TEST_F(RaidCreate, PreparesMembersCreatesRecordsFormatsAndMounts) {
    // The node alone marks the number as taken; md1 is not listed in /proc/mdstat.
    fx_.write("/dev/md1", "");
    // `-n 3` is the number of requested disks and `-l 5` comes from raid5. The partitions follow
    // the order of the request.
    const std::string create =
        "mdadm -C '/dev/md2' --run --quiet --assume-clean --homehost=any -n 3 -l 5 '/dev/sdb1' '/dev/sdc1' "
        "'/dev/nvme0n1p1'";
    // The array shows in /proc/mdstat once created.
    fake_.on(
        [&](const platform::exec::Command& c) {
            // The comparison comes first because this matcher has a side effect: it is asked about
            // other commands too, and for those it must return false without making the array
            // appear early.
            if (testsupport::scriptOf(c) != create) return false;
            fx_.write("/proc/mdstat", storagetest::kMdstat + "md2 : active raid5 nvme0n1p1[2] sdc1[1] sdb1[0]\n");
            return true;
        },
        {});
    // Gives the same reading different answers before and after a step. Stage 0 is the blank
    // array, and the mkfs command moves the machine to stage 1, where parted and `block info` show
    // ext4.
    storagetest::StagedMachine m(fake_);
    // The size in the result is derived from this line: 7804928 sectors of 512 bytes are
    // 3996123136 bytes, shown as 3.7 GiB.
    const std::string md2 = "BYT;\n/dev/md2:7804928s:md:512:512:unknown:Linux Software RAID Array:;\n";
    m.at(0, "parted -s -m '/dev/md2' unit s print free", {md2});
    m.at(1, "parted -s -m '/dev/md2' unit s print free",
         {"BYT;\n/dev/md2:7804928s:md:512:512:loop:Linux Software RAID Array:;\n1:0s:7804927s:7804928s:ext4::;\n"});
    m.at(1, "block info", {"/dev/md2: UUID=\"a2a2\" TYPE=\"ext4\"\n"});
    m.moves("mkfs.ext4 -F '/dev/md2'", 1);
    // Of each entry just the device and the UUID are recorded. The spares and name fields and the
    // indented devices line are there to show that they don't disturb the parsing.
    fake_.onScript("mdadm -Ds",
                   {"ARRAY /dev/md0 metadata=1.2 name=nas:0 UUID=3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d\n"
                    "ARRAY /dev/md2 metadata=1.2 spares=1 name=nas:2 UUID=0a0b0c0d:11121314:21222324:3132\n"
                    "   devices=/dev/sdb1,/dev/sdc1\n"});
    // The script's answer, without its newline, becomes the directory name under /mnt, hence
    // /mnt/raid_md2.
    fake_.onArgs({"sh", "/usr/libexec/blockphy.sh", "md2"}, {"raid_md2\n"});
    // Comes after the rules above so that they answer first, and before the catch-all, which would
    // otherwise answer the machine's readings with empty output.
    install();
    fake_.on([](const platform::exec::Command&) { return true; }, {});  // the writes

    // The uuid a2a2 is known only from the stage 1 `block info`, so this result also proves that
    // the array was read again after formatting.
    EXPECT_EQ(run(R"({"devicePaths":["/dev/sdb","/dev/sdc","/dev/nvme0n1"],"level":"raid5"})"),
              R"({"filesystem":"ext4","mountPoint":"/mnt/raid_md2","name":"md2","path":"/dev/md2",)"
              R"("sizeInt":"3996123136","total":"3.7 GiB","uuid":"a2a2"})");
    // Each disk is erased and partitioned before the next one is touched. The array is recorded
    // before it is formatted, and the fstab entry is written after the mount, since it needs the
    // new file system's UUID and the mount point.
    EXPECT_THAT(
        changes(),
        ElementsAre(erase("/dev/sdb"), raidPart("/dev/sdb"), erase("/dev/sdc"), raidPart("/dev/sdc"),
                    erase("/dev/nvme0n1"), raidPart("/dev/nvme0n1"), create, "uci del mdadm.@array[0]", "mdadm -Ds",
                    addArray("/dev/md0", "3b7c1a2e:4f5d6a7b:8c9d0e1f:2a3b4c5d"),
                    addArray("/dev/md2", "0a0b0c0d:11121314:21222324:3132"), "uci commit mdadm",
                    "/etc/init.d/mdadm enable", "mkfs.ext4 -F '/dev/md2'", "sh /usr/libexec/blockphy.sh md2",
                    "set -e\ntest -d '/mnt/raid_md2' || mkdir -p '/mnt/raid_md2'\nbusybox mount '/dev/md2' "
                    "'/mnt/raid_md2'\n",
                    storagetest::newFstabEntry("a2a2", "/mnt/raid_md2"), "set -e\nuci commit fstab\nblock mount\n"));
}

// Only md0 exists here, so the array would be md1. The members keep the requested order, sdc1
// before sdb1. The message names the command that failed, not mdadm's error text.
TEST_F(RaidCreate, AFailedCreationRemovesTheNodeAndRecordsNothing) {
    const std::string create =
        "mdadm -C '/dev/md1' --run --quiet --assume-clean --homehost=any -n 2 -l 1 '/dev/sdc1' '/dev/sdb1'";
    fake_.onScript(create, {"", "mdadm: cannot open /dev/sdc1: Device or resource busy\n", 1});
    install();
    fake_.on([](const platform::exec::Command&) { return true; }, {});
    EXPECT_EQ(run(R"({"devicePaths":["/dev/sdc","/dev/sdb"],"level":"raid1"})"),
              "error: raid创建失败,请重试 " + create);
    // The list ends with the creation: no uci command, no mkfs and no mount may follow.
    EXPECT_THAT(changes(),
                ElementsAre(erase("/dev/sdc"), raidPart("/dev/sdc"), erase("/dev/sdb"), raidPart("/dev/sdb"), create));
    // Read from the full script list because changes() does not report this clean-up; the exact
    // match above would fail if it did.
    EXPECT_EQ(fake_.scripts().back(), "rm -f '/dev/md1'");
}

TEST_F(RaidCreate, AFailingMemberEndsBeforeTheNext) {
    // Registered before the catch-all, which would otherwise let the partitioning succeed.
    fake_.onScript(raidPart("/dev/sdb"), {"", "Error: Partition(s) on /dev/sdb are being used.\n", 1});
    install();
    fake_.on([](const platform::exec::Command&) { return true; }, {});
    EXPECT_EQ(run(R"({"devicePaths":["/dev/sdb","/dev/sdc"],"level":"raid0"})"),
              "error: make partition failed " + raidPart("/dev/sdb"));
    // sdc is neither erased nor partitioned and `mdadm -C` does not run, so a failure at the first
    // disk leaves the others as they were.
    EXPECT_THAT(changes(), ElementsAre(erase("/dev/sdb"), raidPart("/dev/sdb")));
}

// Every request is checked in full before the first erase, so a bad second disk also protects the
// first: in most of the member cases /dev/sdb comes first and would be acceptable by itself.
TEST_F(RaidCreate, RefusalsTouchNoDisk) {
    struct Case {
        const char* body;
        const char* want;
    };
    // The number of disks is checked against the level's minimum: two are too few for raid5, which
    // needs three, and three are too few for raid10, which needs four. Naming the same free disk
    // twice is refused as well. Paths must match a listed disk exactly, so one that merely
    // resolves to /dev/sdc does not pass.
    const Case cases[] = {
        {R"({"devicePaths":["/dev/sdb","/dev/sdc"],"level":"raid7"})", "invalid raid level"},
        {R"({"devicePaths":["/dev/sdb","/dev/sdc"]})", "invalid raid level"},
        {R"({"devicePaths":["/dev/sdb","/dev/sdc"],"level":"raid5"})", "没有足够的成员设备"},
        {R"({"devicePaths":["/dev/sdb","/dev/sdc","/dev/nvme0n1"],"level":"raid10"})", "没有足够的成员设备"},
        {R"({"devicePaths":["/dev/sdb"],"level":"linear"})", "没有足够的成员设备"},
        {R"({"devicePaths":null,"level":"raid1"})", "没有足够的成员设备"},
        // A word outside the table needs two members before it is refused as a level.
        {R"({"devicePaths":["/dev/sdb"],"level":"raid7"})", "没有足够的成员设备"},
        {R"({"devicePaths":null})", "没有足够的成员设备"},
        {R"({"devicePaths":["/dev/sdb","/dev/sdb"],"level":"raid1"})", "invalid member"},
        {R"({"devicePaths":["/dev/sdb","/dev/sda"],"level":"raid1"})", "invalid member"},   // the system disk
        {R"({"devicePaths":["/dev/sdb","/dev/sde"],"level":"raid1"})", "invalid member"},   // mounted
        {R"({"devicePaths":["/dev/sdf","/dev/sdb"],"level":"raid1"})", "invalid member"},   // md0's member
        {R"({"devicePaths":["/dev/sdb","/dev/sdc1"],"level":"raid1"})", "invalid member"},  // a partition
        {R"({"devicePaths":["/dev/sdb","sdc"],"level":"raid1"})", "invalid member"},        // no /dev/
        {R"({"devicePaths":["/dev/sdb","/dev/sdz"],"level":"raid1"})", "invalid member"},   // not listed
        {R"({"devicePaths":["/dev/sdb","/dev/sdc;reboot"],"level":"raid1"})", "invalid member"},
        {R"({"devicePaths":["/dev/sdb","/dev/../dev/sdc"],"level":"raid1"})", "invalid member"},
    };
    // One machine serves all the cases, and no catch-all is added for changing commands.
    install();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(run(c.body), std::string("error: ") + c.want);
    }
    // Covers all the requests together, as the executor keeps its record across the loop.
    EXPECT_THAT(changes(), ElementsAre());
}

}  // namespace
