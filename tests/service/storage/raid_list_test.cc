// The read side of the RAID arrays: /proc/mdstat, mdadm's detail, free array numbers.
#include "service/storage/raid_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/storage/recorded_machine.h"

namespace {

using testing::ElementsAre;

// The sample puts md1 before md0, and the results follow the order of the file, not the numbers.
// It mixes complete entries with the short and unusual forms that the checks below pick out by
// index.
TEST(Mdstat, ArrayLines) {
    const std::string mdstat =
        "Personalities : [raid1] [raid6] [raid5] [raid4]\n"
        "md1 : active raid5 sdd1[3] sdc1[1](F) sdb1[0]\n"
        "      3906764800 blocks super 1.2 level 5, 512k chunk, algorithm 2 [3/2] [U_U]\n"
        "      [===>.................]  recovery = 17.6% (344064/1953382400) finish=157.3min speed=206682K/sec\n"
        "      bitmap: 2/15 pages [8KB], 65536KB chunk\n"
        "\n"
        "md0 : active raid1 sdb2[1] sda2[0]\n"
        "      1046528 blocks super 1.2 [2/2] [UU]\n"
        "\n"
        "md127 : inactive sdx1[0](S)\n"
        "      1953382488 blocks super 1.2\n"
        "md2 : active\n"
        "md3 : inactive\n"
        "md4 : active (auto-read-only) raid1 sdf1[1] sde1[0]\n"
        "      1046528 blocks super 1.2 [2/2] [UU]\n"
        "unused devices: <none>\n";
    auto arrays = service::parseMdstat(mdstat);
    // The "Personalities" and "unused devices" lines also contain a colon but are not arrays. The
    // test stops here if the count is wrong, because the lines below index up to 5.
    ASSERT_EQ(arrays.size(), 6u);
    EXPECT_EQ(arrays[0].name, "md1");
    EXPECT_EQ(arrays[0].active, "active");
    EXPECT_EQ(arrays[0].level, "raid5");
    // The slot number and the state mark are cut off, so sdc1[1](F) becomes /dev/sdc1: a failed
    // member is still listed.
    EXPECT_THAT(arrays[0].members, ElementsAre("/dev/sdd1", "/dev/sdc1", "/dev/sdb1"));
    // The text after the progress bar is kept as it stands, without the bar or the indentation.
    EXPECT_EQ(arrays[0].rebuildStatus, "recovery = 17.6% (344064/1953382400) finish=157.3min speed=206682K/sec");
    EXPECT_THAT(arrays[1].members, ElementsAre("/dev/sdb2", "/dev/sda2"));
    EXPECT_EQ(arrays[1].rebuildStatus, "") << "the next array's bar is not this one's";
    // The dash marks the inactive md127, whose line has a device where the level would be. md2,
    // which has nothing after "active", gets an empty level instead.
    EXPECT_EQ(arrays[2].level, "-");
    EXPECT_TRUE(arrays[2].members.empty()) << "an inactive array's first member takes the level's place";
    EXPECT_THAT(arrays[2].devices, ElementsAre("/dev/sdx1")) << "still its own";
    EXPECT_THAT(arrays[0].devices, ElementsAre("/dev/sdd1", "/dev/sdc1", "/dev/sdb1"));
    // Index 3 is md2, whose line ends after its state.
    EXPECT_TRUE(arrays[3].devices.empty());
    EXPECT_EQ(arrays[3].level, "");
    EXPECT_EQ(arrays[4].active, "inactive");
    EXPECT_EQ(arrays[5].level, "raid1") << "the read-only mark is neither the level nor a member";
    EXPECT_THAT(arrays[5].members, ElementsAre("/dev/sdf1", "/dev/sde1"));
    EXPECT_THAT(arrays[5].devices, ElementsAre("/dev/sdf1", "/dev/sde1"));
}

// Keys lose their indentation, and the value starts after the first " : ", so the colons inside
// 10:00:00 survive. Lines without that separator, such as the header of the device table, yield no
// entry.
TEST(Mdstat, DetailLines) {
    auto d = service::parseMdDetail(
        "/dev/md0:\n           Version : 1.2\n     Creation Time : Tue Mar  5 10:00:00 2024\n"
        "        Raid Level : raid1\n             State : clean, degraded \n    Active Devices : 1\n"
        "             State : active\n\n    Number   Major   Minor   RaidDevice State\n");
    EXPECT_EQ(d["State"], "active") << "a later line replaces an earlier one";
    EXPECT_EQ(d["Raid Level"], "raid1");
    EXPECT_EQ(d["Creation Time"], "Tue Mar  5 10:00:00 2024");
    EXPECT_EQ(d.count("Number   Major   Minor   RaidDevice State"), 0u);
}

// The path is checked before mdadm is started, and a refused one gives an empty result instead of
// an error. It must be /dev/md followed by digits and nothing else, so the partition /dev/md0p1 is
// refused too.
TEST(Mdstat, DetailOnlyForArrayPaths) {
    testsupport::FakeExecutor fake;  // no rule: any command fails the test
    for (const char* path : {"/dev/sda", "/dev/md0; reboot", "/dev/md", "md0", "/dev/md0p1"})
        EXPECT_TRUE(service::mddetail(platform::Context::background(), path).empty()) << path;
}

// The search includes its starting number and returns the first one without a node under /dev:
// with md0, md1 and md3 present, 0 gives 2 and 3 gives 4.
TEST(Mdstat, FreeArrayNumbers) {
    testsupport::FixtureTree fx;
    EXPECT_EQ(service::findFreeMd(0), 0);
    fx.write("/dev/md0", "");
    fx.write("/dev/md1", "");
    fx.write("/dev/md3", "");
    EXPECT_EQ(service::findFreeMd(0), 2);
    EXPECT_EQ(service::findFreeMd(3), 4);
    // There is no md127 node, yet the answer is -1, because the search ends at 126.
    EXPECT_EQ(service::findFreeMd(127), -1);
    // Fills the gaps, so that -1 now comes from every number being taken and not from the starting
    // point.
    for (int n = 0; n <= 126; ++n) fx.write("/dev/md" + std::to_string(n), "");
    EXPECT_EQ(service::findFreeMd(0), -1);
}

TEST(RaidList, Arrays) {
    testsupport::FixtureTree fx;
    testsupport::FakeExecutor fake;
    // No /proc/mdstat has been written yet. A missing file is an error, whereas a file without
    // arrays, tested next, is a success with null disks. The executor has no rules at this point,
    // so neither call may run a command.
    auto missing = service::RaidGetList(platform::Context::background());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "读取raid配置文件失败");
    fx.write("/proc/mdstat", "Personalities : \nunused devices: <none>\n");
    auto none = service::RaidGetListResponse(platform::Context::background());
    ASSERT_TRUE(none);
    EXPECT_EQ(platform::json::marshal(*none).value(), R"({"result":{"disks":null}})");

    fx.write("/proc/mdstat",
             "Personalities : [raid1]\nmd0 : active raid1 sdb1[1] sda1[0]\n"
             "      1046528 blocks super 1.2 [2/2] [UU]\n      [=>...................]  resync =  "
             "8.5% (89600/1046528) finish=0.7min speed=22400K/sec\n");
    // Sizes are sectors times 512: the array's 2093056 give 1071644672 bytes, or 1022.0 MiB, and
    // the partition's 2088960 give 1069547520, or 1020.0 MiB. The partition is called md0p1
    // because the array's name ends in a digit.
    storagetest::install(fake, {.parted = {{"md0",
                                            "BYT;\n/dev/md0:2093056s:md:512:512:gpt:Linux Software RAID Array:;\n"
                                            "1:2048s:2091007s:2088960s:ext4::;\n"}}});
    // The space at the end of the state is part of the sample and comes back unchanged in the
    // "status" field below.
    fake.onScript("mdadm -D '/dev/md0'", {"/dev/md0:\n             State : clean, resyncing \n"});
    auto list = service::RaidGetList(platform::Context::background());
    ASSERT_TRUE(list) << list.error().message();
    // Brings the three sources together: level, members and rebuild progress from /proc/mdstat,
    // sizes and partitions from parted, and status from mdadm's detail. The double space after
    // "resync =" is kept too.
    EXPECT_EQ(
        platform::json::marshal(*list).value(),
        R"([{"active":"active","childrens":[{"filesystem":"ext4","name":"md0p1","number":1,"path":"/dev/md0p1",)"
        R"("sizeInt":"1069547520","total":"1020.0 MiB"}],"level":"raid1","members":["/dev/sdb1","/dev/sda1"],)"
        R"("name":"md0","partLabelType":"GPT","path":"/dev/md0","rebuildStatus":"resync =  8.5% (89600/1046528) )"
        R"(finish=0.7min speed=22400K/sec","size":"1022.0 MiB","sizeInt":"1071644672","status":"clean, resyncing ",)"
        R"("tranName":"md","venderModel":"Linux Software RAID Array"}])");
}

}  // namespace
