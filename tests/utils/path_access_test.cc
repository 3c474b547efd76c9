/*
 * Checks that a path counts as accessible only when it leads to something that exists, with links
 * followed to their targets.
 */
#include "utils/path_access.h"

#include <gtest/gtest.h>

#include "platform/sysroot.h"
#include "support/fixture_tree.h"

namespace {

TEST(CanAccessPath, FollowsLinks) {
    testsupport::FixtureTree tree;
    tree.write("/dev/md0", "");
    tree.mkdir("/mnt/sda1");
    // Targets are real fixture paths, because the system resolves a link without knowing the
    // fixture root.
    tree.symlink(tree.path("/dev/md0"), "/dev/link-to-file");
    tree.symlink(tree.path("/mnt/sda1"), "/dev/link-to-dir");
    tree.symlink(tree.path("/dev/gone"), "/dev/dangling");
    struct Case {
        std::string path;
        bool want;
    };
    const Case cases[] = {
        {"/dev/md0", true},  {"/mnt/sda1", true},      {"/dev/link-to-file", true},    {"/dev/link-to-dir", true},
        {"/dev/md1", false}, {"/dev/dangling", false}, {"/dev/md0/below-file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(utils::canAccessPath(c.path), c.want);
    }
    // A NUL would make the system see a shorter, existing path.
    EXPECT_FALSE(utils::canAccessPath(std::string("/dev/md0\0x", 10)));
}

}  // namespace
