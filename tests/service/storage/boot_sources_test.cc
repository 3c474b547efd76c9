// Where the running system lives: findmnt's sources and the devices found by number.
#include "service/storage/boot_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "service/storage/recorded_machine.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// ElementsAre fixes the order as well: the answer for /overlay comes first, then /rom, then /.
TEST(BootSources, FindmntTexts) {
    testsupport::FakeExecutor fake;
    storagetest::install(fake, {.bootSources = {{"/overlay", "/dev/loop0"}, {"/rom", "/dev/root"}, {"/", ""}}});
    EXPECT_THAT(service::getBootParts(platform::Context::background()), ElementsAre("/dev/loop0", "/dev/root", ""))
        << "a failed lookup (/boot) adds nothing, an empty answer adds an empty text";
}

// Devices are found by their major:minor number, not by the source text: /dev/root names no real
// device, yet 8:2 leads to sda2. A partition brings its disk along, so both names are expected.
TEST(BootSources, DevicesByNumber) {
    struct Case {
        const char* name;
        const char* mountinfo;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"no block device under the system mounts",
         "18 1 0:17 / / rw - overlay overlayfs:/overlay rw\n20 18 0:19 / /tmp rw - tmpfs tmpfs rw\n",
         {}},
        {"a partition and its disk; other mounts do not count",
         "17 1 8:2 / / rw - ext4 /dev/root rw\n30 17 8:17 / /mnt/sdb1 rw - ext4 /dev/sdb1 rw\n",
         {"sda", "sda2"}},
        {"the later of two mounts on one point",
         "17 1 8:17 / /boot rw - ext4 /dev/sdb1 rw\n18 17 259:1 / /boot rw - vfat /dev/nvme0n1p1 rw\n",
         {"nvme0n1", "nvme0n1p1"}},
        {"a loop device by the file behind it, whose mount point holds a blank",
         "17 1 8:2 / /mnt/my\\040disk rw - ext4 /dev/sda2 rw\n19 1 7:0 / /overlay rw - f2fs /dev/loop0 rw\n",
         {"loop0", "sda", "sda2"}},
        {"a whole disk without partitions", "17 1 179:0 / /rom ro - squashfs /dev/root ro\n", {"mmcblk0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so no mount table or link is left from the one before.
        testsupport::FixtureTree fx;
        fx.write("/proc/self/mountinfo", c.mountinfo);
        // Device number, where /sys/dev/block leads, and whether it is a partition.
        for (auto [number, device, partition] : {std::tuple{"8:2", "ata1/block/sda/sda2", true},
                                                 {"8:17", "ata2/block/sdb/sdb1", true},
                                                 {"259:1", "nvme/nvme0/nvme0n1/nvme0n1p1", true},
                                                 {"179:0", "mmc/mmcblk0", false},
                                                 {"7:0", "virtual/block/loop0", false}}) {
            std::string dev = device;
            // The link's last component is the device and, for a partition, the one above it is
            // the disk: ata1/block/sda/sda2 gives sda2 and sda.
            fx.symlink("../../devices/" + dev, std::string("/sys/dev/block/") + number);
            // This file marks a partition. Without it, as for mmcblk0, the folder above is not
            // taken for a disk.
            if (partition) fx.write("/sys/class/block/" + dev.substr(dev.rfind('/') + 1) + "/partition", "1\n");
        }
        // The kernel writes the blank in mountinfo as \040, while this path holds a plain one.
        // Only after decoding does the file fall under the mount of 8:2, which adds sda and sda2
        // to loop0.
        fx.write("/sys/block/loop0/loop/backing_file", "/mnt/my disk/overlay.img\n");
        auto names = service::systemDeviceNames();
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.want);
    }
}

// A mount table that cannot be read gives an empty set, not a failure.
TEST(BootSources, NoMountTable) {
    testsupport::FixtureTree fx;
    EXPECT_THAT(service::systemDeviceNames(), IsEmpty());
}

}  // namespace
