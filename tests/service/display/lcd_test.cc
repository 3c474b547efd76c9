// The display records' pieces: the query switch, the ST7789 mappings, and the disk entries
// with their counts, the root fallback and the order.
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/display/lcd_disks.h"
#include "service/display/lcd_status.h"
#include "support/fake_executor.h"

namespace {

// Disks are wanted when the value is empty or exactly "1". The text is compared as it stands,
// neither trimmed nor parsed as a number, so " 1" and "01" both count as off.
TEST(LcdStatus, DiskQuery) {
    for (const auto& [value, wanted] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"1", true}, {"0", false}, {"true", false}, {" 1", false}, {"01", false}})
        EXPECT_EQ(service::lcdWantsDisks(value), wanted) << "disk=" << value;
}

TEST(LcdStatus, St7789Mappings) {
    // Whole-number arithmetic that cuts the quotient towards zero before 32 is added. For 37 that
    // is 333 / 5 = 66, giving 98; for -1 it is -9 / 5 = -1, giving 31, where rounding 30.2 down
    // would give 30.
    for (const auto& [celsius, fahrenheit] :
         std::vector<std::pair<int64_t, int64_t>>{{45, 113}, {37, 98}, {0, 32}, {-1, 31}, {-40, -40}, {100, 212}})
        EXPECT_EQ(service::lcdFahrenheit(celsius), fahrenheit) << celsius;
    // Three failure states have a short label; other states, and the same word in another case
    // such as "DNSFailed", give an empty string.
    for (const auto& [info, short_] : std::vector<std::pair<std::string, std::string>>{{"dnsFailed", "DNSFail"},
                                                                                       {"netFailed", "NetFail"},
                                                                                       {"softSourceFailed", "SoftFail"},
                                                                                       {"netSuccess", ""},
                                                                                       {"netDetecting", ""},
                                                                                       {"DNSFailed", ""},
                                                                                       {"", ""}})
        EXPECT_EQ(service::lcdSt7789NetErr(info), short_) << info;
}

TEST(LcdDisks, EntryFromTheInventory) {
    models::NasDiskInfo disk{.IsSystemRoot = true,
                             .Name = "sda",
                             .Path = "/dev/sda",
                             .SizeInt = "2000000000",
                             .Usage = 12,
                             .UsedInt = "250000000"};
    // Sizes are shown in decimal units, so 250000000 bytes read "250.0 MB", and the raw counts
    // stay beside them as strings. Comparing the whole JSON also pins the key names and their
    // order.
    auto d = service::lcdDiskOf(disk);
    EXPECT_EQ(platform::json::marshal(d).value(),
              R"({"name":"sda","used":"250.0 MB","total":"2.0 GB","usedInt":"250000000","totalInt":"2000000000",)"
              R"("isRoot":true,"usedPercent":12})");
    // Counts that are no decimal numbers read as 0.
    for (const char* text : {"", "12a", "-5", "1.5", " 7"}) {
        // Only the size changes on the reused record. Signs, fractions, leading spaces and
        // trailing letters all void the whole number, so "12a" gives 0 and not 12.
        disk.SizeInt = text;
        EXPECT_EQ(service::lcdDiskOf(disk).TotalInt, "0") << text;
        EXPECT_EQ(service::lcdDiskOf(disk).Total, "0 B") << text;
    }
}

TEST(LcdDisks, RootFileSystemCountsOneByteMore) {
    // The arguments are block size, total blocks and free blocks. The total is 4096 * 1000 + 1 =
    // 4096001, and the used count is 4096 * (1000 - 250) + 1 = 3072001. The extra byte keeps the
    // percentage from dividing by zero when there are no blocks.
    auto d = service::lcdRootEntry(4096, 1000, 250);
    EXPECT_EQ(d.Name, "Root");
    EXPECT_TRUE(d.IsRoot);
    EXPECT_EQ(d.TotalInt, "4096001");
    EXPECT_EQ(d.UsedInt, "3072001");
    EXPECT_EQ(d.Total, "4.1 MB");
    EXPECT_EQ(d.UsedPercent, 75);  // 307200100 / 4096001 = 75.000006
    // An empty file system: one byte of one, all used.
    EXPECT_EQ(service::lcdRootEntry(4096, 0, 0).UsedPercent, 100);
}

TEST(LcdDisks, SystemDisksFirstThenByName) {
    // Root disks form the first group, and each group is sorted by name on its own. The comparison
    // goes by character code, which puts the capital in "Sda" ahead of "md0".
    std::vector<models::SimpleDiskInfo> disks{{.Name = "sdb"},
                                              {.Name = "sdc", .IsRoot = true},
                                              {.Name = "md0"},
                                              {.Name = "Sda"},
                                              {.Name = "mmcblk0", .IsRoot = true}};
    service::sortLcdDisks(disks);
    std::vector<std::string> names;
    for (const auto& d : disks) names.push_back(d.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"mmcblk0", "sdc", "Sda", "md0", "sdb"}));
}

TEST(LcdDisks, NamingScriptRunsWithThePath) {
    testsupport::FakeExecutor exec;
    // Leading blank lines are skipped, so the first line with text is the name.
    exec.onArgs({"/usr/libexec/blockphy.sh", "/dev/sda"}, {.out = "\n\nusb_disk_1\n"});
    // A name is printed here too, but the exit status of 1 makes the result empty.
    exec.onArgs({"/usr/libexec/blockphy.sh", "/dev/sdb"}, {.out = "sdb_name\n", .status = 1});
    auto ctx = platform::Context::background();
    EXPECT_EQ(service::getPhyCandidate(ctx, "/dev/sda"), "usb_disk_1");
    EXPECT_EQ(service::getPhyCandidate(ctx, "/dev/sdb"), "");
}

}  // namespace
