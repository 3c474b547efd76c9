#include "filemanager/dir_listing.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filemanager/file_info.h"
#include "platform/json/writer.h"
#include "workspace.h"

namespace filemanager {
namespace {

constexpr time_t kListedMtime = 1700000000;

class DirListing : public ::testing::Test {
protected:
    // The listing of the workspace folder `rel`, every name in it.
    std::string list(const std::string& rel) {
        UniqueFd fd(::open(ws.path(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_TRUE(fd);
        auto names = readDirNames(fd.get());
        EXPECT_TRUE(names);
        return listingJson(fd.get(), *names, UserDb::load());
    }
    void setOwnerAndTime(const std::string& rel, uid_t uid, gid_t gid) {
        ASSERT_EQ(::lchown(ws.path(rel).c_str(), uid, gid), 0) << rel;
        struct timespec times[2] = {{kListedMtime, 0}, {kListedMtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, ws.path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
    }

    testing::Workspace ws;
};

std::vector<std::string> namesIn(const std::string& json) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = json.find("\"name\":\"", at)) != std::string::npos;) {
        at += 8;
        out.push_back(json.substr(at, json.find('"', at) - at));
    }
    return out;
}

TEST_F(DirListing, DirectoriesFirstThenCaseFoldedNames) {
    for (const char* d : {"d/b", "d/A", "target"}) ws.mkdir(d);
    for (const char* f : {"d/c", "d/B", "d/Ärger", "d/zebra"}) ws.write(f, "");
    ASSERT_EQ(::symlink("../target", ws.path("d/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", ws.path("d/dangling").c_str()), 0);
    // A link to a directory sorts with the directories; "ä" sorts after "z" in byte order.
    EXPECT_EQ(namesIn(list("d")), (std::vector<std::string>{"A", "b", "link", "B", "c", "dangling", "zebra", "Ärger"}));
}

TEST_F(DirListing, LeavesOutVanishedEntriesAndIsNullWhenNoneRemain) {
    ws.write("d/f\xff", "", 0644);
    setOwnerAndTime("d/f\xff", 0, 0);
    UniqueFd fd(::open(ws.path("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);

    DirNames names;
    names.add("gone");  // removed between reading the names and reading its metadata
    names.add("f\xff");
    EXPECT_EQ(listingJson(fd.get(), names, UserDb::load()),
              R"([{"name":"f\ufffd","size":0,"modtime":1700000000,"isdir":false,"issymlink":false,)"
              R"("mode":"-rw-r--r--","owner":"root","group":"root"}])");

    DirNames goneOnly;
    goneOnly.add("gone");
    EXPECT_EQ(listingJson(fd.get(), goneOnly, UserDb::load()), "null");
    EXPECT_EQ(listingJson(fd.get(), DirNames(), UserDb::load()), "null");
}

// More entries than one thread takes: the slices read in parallel must come
// back whole, each record with its own owner and group, in one order.
TEST_F(DirListing, LargeDirectoryIsReadInSlices) {
    struct Id {
        unsigned id;
        const char* name;
    };
    const Id owners[] = {{0, "root"}, {1000, "alice"}, {4242, "4242"}};
    const Id groups[] = {{1001, "wheel"}, {77, "77"}};
    constexpr int kEntries = 3000;
    std::vector<FileInfo> dirs, files;
    for (int i = 0; i < kEntries; ++i) {
        // Names differ in case only where it must not matter to the order.
        std::string name = fmt::format("{}{:04d}", i % 2 ? 'N' : 'n', kEntries - i);
        std::string rel = "big/" + name;
        bool isDir = i % 5 == 0;
        if (isDir) {
            ws.mkdir(rel);
            ASSERT_EQ(::chmod(ws.path(rel).c_str(), 0750), 0);
        } else {
            ws.write(rel, std::string(static_cast<size_t>(i % 4), 'x'), 0640);
        }
        const Id& owner = owners[i % 3];
        const Id& group = groups[i % 2];
        setOwnerAndTime(rel, owner.id, group.id);
        struct stat st;
        ASSERT_EQ(::lstat(ws.path(rel).c_str(), &st), 0);
        FileInfo info{name,       st.st_size, kListedMtime, isDir, false, "", isDir ? "drwxr-x---" : "-rw-r-----",
                      owner.name, group.name};
        (isDir ? dirs : files).push_back(info);
    }
    auto byLowerName = [](const FileInfo& a, const FileInfo& b) { return lowerName(a.Name) < lowerName(b.Name); };
    std::sort(dirs.begin(), dirs.end(), byLowerName);
    std::sort(files.begin(), files.end(), byLowerName);
    std::string want = "[";
    for (const auto* group : {&dirs, &files}) {
        for (const FileInfo& f : *group) {
            if (want.size() > 1) want += ',';
            want += platform::json::marshal(f).value();
        }
    }
    want += ']';
    EXPECT_EQ(list("big"), want);
}

}  // namespace
}  // namespace filemanager
