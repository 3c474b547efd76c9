// Opening files for reading: only a regular file is ever opened, with /proc
// (the descriptor checked is the one reopened) and without it (by name again,
// the inode compared).
#include "filemanager/file_system.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sandboxed.h"
#include "support/fixture_tree.h"

namespace filemanager {
namespace {

void expectOnlyRegularFilesOpen(bool withProc) {
    testsupport::FixtureTree tree;
    tree.write("/f", "content");
    ASSERT_EQ(::mkfifo(tree.path("/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("f", tree.path("/link").c_str()), 0);
    for (const char* name : {"/f", "/link"}) {
        struct stat st;
        auto fd = openRegular(tree.path(name), &st);
        ASSERT_TRUE(fd) << name << ": " << fd.error().message();
        EXPECT_EQ(readAtMost(fd->get(), 100).value(), "content");
        EXPECT_EQ(st.st_size, 7);
    }
    const std::pair<const char*, const char*> refused[] = {
        {"/", ": is a directory"}, {"/fifo", ": invalid argument"}, {"/none", ": no such file or directory"}};
    for (auto [name, reason] : refused) {
        auto fd = openRegular(tree.path(name));
        ASSERT_FALSE(fd) << name;
        EXPECT_EQ(fd.error().message(), "open " + tree.path(name) + reason);
    }

    // A file swapped for another after its check is not opened in its place.
    struct stat st;
    auto bare = openPath(tree.path("/f"), st);
    ASSERT_TRUE(bare);
    tree.write("/other", "other");
    ASSERT_EQ(::rename(tree.path("/other").c_str(), tree.path("/f").c_str()), 0);
    auto fd = reopenRegular(bare->get(), st, tree.path("/f"));
    if (withProc) {
        ASSERT_TRUE(fd) << fd.error().message();
        EXPECT_EQ(readAtMost(fd->get(), 100).value(), "content");  // the inode checked, through /proc
    } else {
        ASSERT_FALSE(fd);  // by name: another inode, refused
        EXPECT_EQ(fd.error().message(), "open " + tree.path("/f") + ": invalid argument");
    }
}

TEST(OpenRegular, OnlyRegularFilesAreOpened) { expectOnlyRegularFilesOpen(true); }

TEST(OpenRegular, OnlyRegularFilesAreOpenedWithoutProc) {
    if (!testing::inSandbox()) return;
    // The sandbox's own mounts at /proc, in its own mount namespace: its proc,
    // and under it the copy of the machine's. A new one comes back at the end,
    // for the leak checker of sanitizer builds.
    struct ProcBack {
        ~ProcBack() { ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr); }
    } procBack;
    for (int i = 0; i < 4 && ::access("/proc/self/fd", F_OK) == 0; ++i) ASSERT_EQ(::umount2("/proc", MNT_DETACH), 0);
    ASSERT_NE(::access("/proc/self/fd", F_OK), 0);
    expectOnlyRegularFilesOpen(false);
}

}  // namespace
}  // namespace filemanager
