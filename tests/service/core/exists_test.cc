/*
 * Checks service::Exists on a fixture tree: files and directories count, a dangling link does not.
 */
#include "service/core/exists.h"

#include <gtest/gtest.h>

#include "support/fixture_tree.h"

namespace {

TEST(Exists, AnyPathThatCanBeInspected) {
    testsupport::FixtureTree tree;
    tree.write("/usr/sbin/melkory", "#!/bin/sh\n", 0755);
    tree.mkdir("/etc/config");
    tree.symlink("/nowhere", "/tmp/dangling");
    EXPECT_TRUE(service::Exists("/usr/sbin/melkory"));
    EXPECT_TRUE(service::Exists("/etc/config"));
    EXPECT_FALSE(service::Exists("/usr/sbin/absent"));
    EXPECT_FALSE(service::Exists("/tmp/dangling"));
    // Looking below a regular file fails with "not a directory" rather than "no such file", and
    // still means absent.
    EXPECT_FALSE(service::Exists("/usr/sbin/melkory/below-a-file"));
}

}  // namespace
