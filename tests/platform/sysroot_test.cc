/*
 * Checks that sysPath puts the fixture's root before a path while a FixtureTree lives, and gives
 * the path unchanged before and after.
 */
#include "platform/sysroot.h"

#include <gtest/gtest.h>

#include "support/fixture_tree.h"

namespace {

TEST(SystemRoot, FixtureTreeRedirectsRouterPaths) {
    EXPECT_EQ(platform::sysPath("/etc/config/network"), "/etc/config/network");
    {
        testsupport::FixtureTree tree;
        tree.write("/etc/config/network", "config interface 'lan'\n");
        EXPECT_EQ(platform::sysPath("/etc/config/network"), tree.root() + "/etc/config/network");
        EXPECT_EQ(tree.read("/etc/config/network"), "config interface 'lan'\n");
    }
    // The tree is gone by now, and its redirection with it.
    EXPECT_EQ(platform::sysPath("/etc/config/network"), "/etc/config/network");
}

}  // namespace
