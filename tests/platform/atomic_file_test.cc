/*
 * Runs whole-file replacement and the temporary file class against real files in a scratch tree. A
 * test lays out files, links or a fifo, writes through writeFileAtomic, then checks content, mode,
 * owner or the exact set of names in the directory. That set is what shows that no temporary file
 * stays behind, after success or failure. The final test drives TempFile directly, once renamed
 * into place and once dropped without a rename.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>

#include "support/fixture_tree.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// lstat reports a link itself and not its target, which the S_ISLNK checks below depend on.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::set<std::string> names(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
    return out;
}

class AtomicFile : public ::testing::Test {
protected:
    // Gives the full path that system calls need, while tree.read and tree.write take the name
    // inside the tree: path("old") and "/d/old" are the same file.
    std::string path(const std::string& rel) const { return tree.path("/d/" + rel); }
    testsupport::FixtureTree tree;
};

TEST_F(AtomicFile, ReplacesKeepingModeAndOwnerOrMakesANewFile) {
    tree.write("/d/old", "old content, longer than the new", 0640);
    // Giving a file to another user needs root or CAP_CHOWN, so the test stops here without it.
    ASSERT_EQ(::chown(path("old").c_str(), 1000, 1001), 0);
    ASSERT_FALSE(writeFileAtomic(path("old"), "new"));
    EXPECT_EQ(tree.read("/d/old"), "new");
    EXPECT_EQ(statOf(path("old")).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(path("old")).st_uid, 1000u);
    EXPECT_EQ(statOf(path("old")).st_gid, 1001u);

    // The umask belongs to the whole process, so it is pinned for known results and put back
    // afterwards: a newMode of 0777 less 022 gives 0755.
    mode_t umask = ::umask(022);
    ASSERT_FALSE(writeFileAtomic(path("fresh"), "x"));
    AtomicWriteOptions exec;
    exec.newMode = 0777;
    ASSERT_FALSE(writeFileAtomic(path("script"), "#!/bin/sh\n", exec));
    ::umask(umask);
    EXPECT_EQ(statOf(path("fresh")).st_mode & 07777, 0644u);
    EXPECT_EQ(statOf(path("script")).st_mode & 07777, 0755u);

    AtomicWriteOptions fixed;
    // mode also applies to a file that already exists: fresh goes from 0644 to 0600.
    fixed.mode = 0600;
    ASSERT_FALSE(writeFileAtomic(path("fresh"), "y", fixed));
    EXPECT_EQ(statOf(path("fresh")).st_mode & 07777, 0600u);
    EXPECT_EQ(names(tree.path("/d")), (std::set<std::string>{"fresh", "old", "script"}));
}

TEST_F(AtomicFile, LinksAreFollowedAndOnlyRegularFilesReplaced) {
    tree.write("/d/real/target", "old");
    ASSERT_EQ(::symlink("real/target", path("link").c_str()), 0);
    ASSERT_EQ(::symlink("link", path("chain").c_str()), 0);
    ASSERT_EQ(::symlink("real/made", path("dangling").c_str()), 0);
    ASSERT_FALSE(writeFileAtomic(path("chain"), "through two links"));
    EXPECT_EQ(tree.read("/d/real/target"), "through two links");
    EXPECT_TRUE(S_ISLNK(statOf(path("link")).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(path("chain")).st_mode));
    ASSERT_FALSE(writeFileAtomic(path("dangling"), "made where it points"));
    EXPECT_EQ(tree.read("/d/real/made"), "made where it points");

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
    // Messages are compared by their start because the last one names a temporary file, whose name
    // goes on with a part that varies.
    const std::pair<const char*, std::string> refused[] = {
        {"real", "open " + path("real") + ": is a directory"},
        {"fifo", "open " + path("fifo") + ": invalid argument"},
        {"loop", "open " + path("loop") + ": too many levels of symbolic links"},
        {"none/file", "open " + path("none") + "/.file."},
    };
    for (const auto& [name, message] : refused) {
        Error err = writeFileAtomic(path(name), "x");
        EXPECT_TRUE(err.message().starts_with(message)) << name << ": " << err.message();
    }
    EXPECT_TRUE(S_ISFIFO(statOf(path("fifo")).st_mode));
    EXPECT_EQ(names(path("real")), (std::set<std::string>{"made", "target"}));
}

TEST_F(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNothing) {
    tree.write("/d/f", "old");
    // The callback fails after a first write has gone through, so the old content can only survive
    // if those bytes went to another file.
    Error err = writeFileAtomic(path("f"), [](io::Writer& w) {
        if (Error e = w.write("half of the new")) return e;
        return Error("no space left on device");
    });
    EXPECT_EQ(err.message(), "no space left on device");
    ASSERT_NE(err.as<ReplaceError>(), nullptr);
    EXPECT_EQ(err.as<ReplaceError>()->step, ReplaceError::Step::write);
    EXPECT_EQ(tree.read("/d/f"), "old");
    EXPECT_EQ(names(tree.path("/d")), (std::set<std::string>{"f"}));

    // A name as long as a name may be still gets its temporary file beside it.
    std::string longName(NAME_MAX, 'n');
    ASSERT_FALSE(writeFileAtomic(path(longName), "x"));
    EXPECT_EQ(tree.read("/d/" + longName), "x");
}

TEST_F(AtomicFile, TempFileGoesUnlessRenamedIntoPlace) {
    fs::create_directories(tree.path("/d"));
    std::string kept;
    {
        auto made = TempFile::create(tree.path("/d"), ".*.conf");
        ASSERT_TRUE(made) << made.error().message();
        TempFile& f = **made;
        EXPECT_TRUE(fs::path(f.path()).filename().string().starts_with("."));
        EXPECT_TRUE(f.path().ends_with(".conf"));
        EXPECT_EQ(::fcntl(f.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        EXPECT_EQ(statOf(f.path()).st_mode & 07777, 0600u);
        ASSERT_FALSE(f.write("content"));
        // After the rename the destructor must leave the file alone; the second TempFile is never
        // renamed and has to vanish at the closing brace.
        ASSERT_FALSE(f.rename(path("placed")));
        auto other = TempFile::create(tree.path("/d"), "x*");
        ASSERT_TRUE(other);
        kept = (*other)->path();
        EXPECT_TRUE(fs::exists(kept));
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(tree.read("/d/placed"), "content");
    EXPECT_EQ(names(tree.path("/d")), (std::set<std::string>{"placed"}));
}

}  // namespace
}  // namespace platform
