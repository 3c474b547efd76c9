// The guide's candidate folders and the Docker warning, read from a recorded inventory.
#include "service/guide/download_partitions.h"

#include <gtest/gtest.h>

#include "service/guide/docker_status.h"
#include "service/storage/recorded_machine.h"
#include "support/op_reply.h"

namespace {

using testsupport::reply;

// A system disk (squashfs /rom, /overlay) and a data disk holding one partition of each kind.
const std::string kInventory = R"({"blockdevices":[
  {"name":"sda","size":1258291200,"type":"disk","path":"/dev/sda","pttype":"gpt","children":[
    {"name":"sda1","mountpoint":"/rom","size":104857600,"type":"part","fstype":"squashfs","path":"/dev/sda1"},
    {"name":"sda2","mountpoint":"/overlay","size":1073741824,"type":"part","fstype":"ext4","path":"/dev/sda2"}]},
  {"name":"sdb","size":120000000000,"type":"disk","path":"/dev/sdb","pttype":"gpt","tran":"usb","children":[
    {"name":"sdb1","mountpoint":"/mnt/sdb1","size":17179869184,"type":"part","fstype":"ext4","path":"/dev/sdb1"},
    {"name":"sdb2","mountpoint":"/mnt/sdb2","size":8589934592,"type":"part","fstype":"ext4","path":"/dev/sdb2"},
    {"name":"sdb3","mountpoint":"/mnt/sdb3","size":21474836480,"type":"part","fstype":"ntfs","path":"/dev/sdb3"},
    {"name":"sdb4","mountpoint":"/mnt/sdb4","size":21474836480,"type":"part","fstype":"exfat","path":"/dev/sdb4"},
    {"name":"sdb5","size":21474836480,"type":"part","fstype":"ext4","path":"/dev/sdb5"},
    {"name":"sdb6","mountpoint":"[SWAP]","size":2147483648,"type":"part","fstype":"swap","path":"/dev/sdb6"},
    {"name":"sdb7","mountpoint":"/mnt/sdb7","size":21474836480,"type":"part","fstype":"ext4","path":"/dev/sdb7"},
    {"name":"sdb8","mountpoint":"/mnt/sdb8","size":8589934593,"type":"part","fstype":"btrfs","path":"/dev/sdb8"}]}]})";

// The boot sources tie /overlay and /rom to partitions of sda, which marks it as the system disk.
// sdb7 is an ordinary ext4 partition apart from being read-only, so its absence from the lists is
// due to that alone.
storagetest::Recorded recorded() {
    return {.lsblk = kInventory,
            .bootSources = {{"/overlay", "/dev/sda2"}, {"/rom", "/dev/sda1"}, {"/", "overlayfs:/overlay"}},
            .readOnly = {"/mnt/sdb7"}};
}

// Both lists offer a folder below the mount point, not the mount point itself. Left out of both
// are the system disk's partitions, sdb5 without a mount point, the swap on sdb6 and the read-only
// sdb7.
TEST(GuidePartitionLists, FromTheInventory) {
    testsupport::FixtureTree tree;  // no /proc/mdstat: no arrays
    testsupport::FakeExecutor fake;
    storagetest::install(fake, recorded());
    // For downloads neither size nor file system narrows the choice further here: ntfs on sdb3,
    // exfat on sdb4 and the smaller sdb2 are all offered.
    EXPECT_EQ(reply(service::GuideGetDownloadPartitionList(platform::Context::background())),
              R"({"result":{"partitionList":["/mnt/sdb1/download","/mnt/sdb2/download","/mnt/sdb3/download",)"
              R"("/mnt/sdb4/download","/mnt/sdb8/download"]}})");
    // Docker's list also drops ntfs and exfat and needs more than 8 GiB. sdb2 has exactly
    // 8589934592 bytes and is left out, while sdb8 is one byte larger and is offered.
    EXPECT_EQ(reply(service::GuideGetDockerPartitionList(platform::Context::background())),
              R"({"result":{"partitionList":["/mnt/sdb1/docker","/mnt/sdb8/docker"]}})");
}

// An inventory without disks is a valid result and gives an empty array, which the page receives
// as [] and not as null. A failing lsblk is reported as an error, so the two cannot be confused.
TEST(GuidePartitionLists, EmptyAndFailingInventories) {
    testsupport::FixtureTree tree;
    for (int status : {0, 1}) {
        SCOPED_TRACE(status);
        testsupport::FakeExecutor fake;
        storagetest::install(fake, {.lsblk = status ? "" : R"({"blockdevices":[]})", .lsblkStatus = status});
        const char* want = status ? R"(error: exit status 1)" : R"({"result":{"partitionList":[]}})";
        EXPECT_EQ(reply(service::GuideGetDownloadPartitionList(platform::Context::background())), want);
        EXPECT_EQ(reply(service::GuideGetDockerPartitionList(platform::Context::background())), want);
    }
}

TEST(DockerRootWarning, TheFirstMarkedDiskDecides) {
    using models::NasDiskInfo;
    using models::PartitionInfo;
    // The disk's mark is set apart from those of its partitions, which lets a case build a marked
    // disk with no marked partition.
    auto disk = [](bool marked, std::vector<PartitionInfo> parts) {
        return NasDiskInfo{.Childrens = std::move(parts), .IsDockerRoot = marked};
    };
    const PartitionInfo system{.Filesystem = "ext4", .IsDockerRoot = true, .IsSystemRoot = true};
    const PartitionInfo ntfs{.Filesystem = "ntfs", .IsDockerRoot = true};
    const PartitionInfo ext4{.Filesystem = "ext4", .IsDockerRoot = true};
    // Without the Docker mark this partition must not count, even though its file system would
    // call for the ntfs warning.
    const PartitionInfo unmarkedNtfs{.Filesystem = "ntfs"};
    struct Case {
        const char* name;
        std::vector<NasDiskInfo> disks;
        std::string want;
    };
    // Within the first marked disk a marked ntfs partition decides, whether it stands after the
    // system partition or before ext4. With no marked partition the system text is the fallback.
    // In the last case the second disk's ext4 gives no warning, and the third disk, which would
    // give one, is not looked at.
    const Case cases[] = {
        {"no disk holds it", {disk(false, {ntfs})}, ""},
        {"on the system partition", {disk(true, {system})}, service::kDockerRootOnSystem},
        {"on ntfs", {disk(true, {unmarkedNtfs, ntfs})}, service::kDockerRootOnNtfs},
        {"on ext4 of a data disk", {disk(true, {unmarkedNtfs, ext4})}, ""},
        {"the disk is marked, none of its partitions", {disk(true, {unmarkedNtfs})}, service::kDockerRootOnSystem},
        {"a later marked ntfs partition wins", {disk(true, {system, ntfs})}, service::kDockerRootOnNtfs},
        {"ext4 after ntfs keeps the ntfs text", {disk(true, {ntfs, ext4})}, service::kDockerRootOnNtfs},
        {"only the first marked disk is read", {disk(false, {}), disk(true, {ext4}), disk(true, {system})}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service::dockerRootWarning(c.disks), c.want);
    }
}

}  // namespace
