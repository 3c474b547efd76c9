/*
 * Checks that whole files are read, and how failures are told, through two functions:
 * readRouterFile looks under the fixture's root but names the router's path in errors, while
 * readWholeFile takes the path as it stands.
 */
#include "platform/router_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/path_error.h"
#include "support/fixture_tree.h"

namespace {

TEST(RouterFile, ReadsWholeFilesUnderTheSystemRoot) {
    testsupport::FixtureTree fx;
    // The "end" behind 200000 equal bytes shows that the tail of a long file arrives too.
    std::string big(200000, 'x');
    big += "end";
    fx.write("/proc/net/arp", "IP address HW type\n");
    fx.write("/usr/lib/opkg/meta/big.json", big);
    fx.write("/etc/empty", "");
    EXPECT_EQ(platform::readRouterFile("/proc/net/arp").value(), "IP address HW type\n");
    EXPECT_EQ(platform::readRouterFile("/usr/lib/opkg/meta/big.json").value(), big);
    EXPECT_EQ(platform::readRouterFile("/etc/empty").value(), "");
    EXPECT_EQ(platform::readWholeFile(fx.path("/proc/net/arp")).value(), "IP address HW type\n");
}

TEST(RouterFile, ReadsKernelFilesThatReportNoSize) {
    // Files in /proc report size 0 yet have content, so the reader has to go on until the end of
    // input.
    auto self = platform::readWholeFile("/proc/self/status");
    ASSERT_TRUE(self) << self.error().message();
    EXPECT_EQ(self->rfind("Name:", 0), 0u);
    EXPECT_NE(self->find("\nPid:"), std::string::npos);
}

TEST(RouterFile, FailuresArePathErrors) {
    testsupport::FixtureTree fx;
    fx.mkdir("/etc/config");
    struct Case {
        const char* name;
        platform::Result<std::string> got;
        std::string message;
        int err;
    };
    // The reads run while this table is built, so the fixture must already stand. A folder can be
    // opened, so its failure comes from the read and says "read", not "open".
    const Case cases[] = {
        {"missing, named as the router names it", platform::readRouterFile("/proc/stat"),
         "open /proc/stat: no such file or directory", ENOENT},
        {"a folder", platform::readRouterFile("/etc/config"), "read /etc/config: is a directory", EISDIR},
        {"missing, named as opened", platform::readWholeFile(fx.path("/etc/config/p")),
         "open " + fx.path("/etc/config/p") + ": no such file or directory", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.got);
        EXPECT_EQ(c.got.error().message(), c.message);
        const auto* failed = c.got.error().as<platform::PathError>();
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->Errno, c.err);
    }
}

}  // namespace
