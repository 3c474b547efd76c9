// The MAC vendor table: longest prefix wins, odd lines are skipped, and a
// lookup waits for the loader however loading ends, or until its context ends.
#include "service/statistics/manuf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>

#include "support/background.h"
#include "support/eventually.h"
#include "support/fixture_tree.h"

namespace {

using testsupport::kBg;

constexpr const char* kFile =
    "# a comment line\n"
    "00:1B:C5\tVendorA\tVendor A Long Name\n"
    "00:1B:C5:00:00:00/36\tVendorB\n"
    "70:B3:D5:00:00:00/28\t\tTwentyEight\n"  // a doubled tab counts as one
    "  11:22:33\tPadded  \r\n"
    "44:55:66\tFirst\n"
    "44:55:66\tSecond\n"  // the later line wins
    "77:88:99\t\n"        // an empty name is stored
    "AA:BB:CC\n"          // one field: skipped
    "A:BB:CC\tShort\n"    // a short octet: skipped, loading goes on
    "DD:EE:FF\tLast";     // no line feed at the end

TEST(ManufTable, LongestPrefixAndLineRules) {
    testsupport::FixtureTree fx;
    fx.write("/usr/share/tarnvale/manuf", kFile);
    service::ManufData data("/usr/share/tarnvale/manuf");
    struct Case {
        const char* mac;
        const char* vendor;
    } cases[] = {
        {"00:1b:c5:00:00:12", "VendorB"},
        {"00:1B:C5:10:00:00", "VendorA"},
        {"70:B3:D5:0F:FF:FF", "TwentyEight"},
        {"70:B3:D5:10:00:00", ""},
        {"11:22:33:00:00:01", "Padded"},
        {"44:55:66:01:02:03", "Second"},
        {"77:88:99:01:02:03", ""},
        {"AA:BB:CC:00:00:00", ""},
        {"0A:BB:CC:00:00:00", ""},
        {"dd:ee:ff:00:00:00", "Last"},
        {"not a mac", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(data.search(kBg, c.mac), c.vendor) << c.mac;
}

TEST(ManufTable, MissingFileGivesEmptyNames) {
    testsupport::FixtureTree fx;
    service::ManufData data("/usr/share/tarnvale/manuf");
    testing::internal::CaptureStderr();
    EXPECT_EQ(data.search(kBg, "00:1B:C5:00:00:00"), "");  // starts the loader when nobody has
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("read manuf file failed, err=open " + fx.path("/usr/share/tarnvale/manuf") +
                       ": no such file or directory"),
              std::string::npos)
        << log;
}

TEST(ManufTable, LookupWaitsForTheLoader) {
    testsupport::FixtureTree fx;
    fx.mkdir("/usr/share/tarnvale");
    std::string path = fx.path("/usr/share/tarnvale/manuf");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    service::ManufData data("/usr/share/tarnvale/manuf");
    data.start();  // blocks in open until a writer comes
    // A lookup whose context ends first gives up without a vendor (a page's request has gone).
    auto [ctx, cancel] = platform::withTimeout(kBg, std::chrono::milliseconds(50));
    EXPECT_EQ(data.search(ctx, "00:1B:C5:00:00:01"), "");
    auto lookup = std::async(std::launch::async, [&] { return data.search(kBg, "00:1B:C5:00:00:01"); });
    EXPECT_EQ(lookup.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string line = "00:1B:C5\tVendorA\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_EQ(lookup.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);  // not at its end yet
    ::close(fd);
    EXPECT_EQ(lookup.get(), "VendorA");
}

// Every run of the program starts the loader; a short one must not wait at its exit for the
// rest of a large table: the owner's end stops the loader after the piece it holds.
TEST(ManufTable, OwnersEndStopsTheLoader) {
    testsupport::FixtureTree fx;
    fx.mkdir("/usr/share/tarnvale");
    std::string path = fx.path("/usr/share/tarnvale/manuf");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto data = std::make_unique<service::ManufData>("/usr/share/tarnvale/manuf");
    data->start();
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string line = "00:1B:C5\tVendorA\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // The table goes on, a line at a time and the writer open, while its owner ends. A loader
    // that stopped has closed its end: the next line fails to go instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    auto ended = std::async(std::launch::async, [&] { data.reset(); });
    bool stopped = testsupport::eventually([&] {
        ssize_t sent = ::write(fd, line.data(), line.size());
        EXPECT_TRUE(sent == static_cast<ssize_t>(line.size()) || errno == EPIPE) << std::strerror(errno);
        return ended.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
    });
    ::close(fd);  // lets a loader that did not stop reach the end, so the test itself ends
    EXPECT_TRUE(stopped) << "the owner waited for the whole table";
}

}  // namespace
