/*
 * Checks the JSON text that listingJson makes of a folder: by the order of names alone in the
 * first test, by exact bytes in the others. A test builds entries in its workspace,
 * setOwnerAndTime pins what would differ between runs, and then the folder is opened and listed
 * through that descriptor. Owner and time have to be set after an entry exists and before the
 * listing. Giving entries to other ids takes root rights on Linux, so the tests rely on having
 * them.
 */
#include "filemanager/dir_listing.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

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
    // Works on the entry itself, not on what a link points to: lchown and AT_SYMLINK_NOFOLLOW let
    // a dangling link be set too, and keep a link to a folder from changing that folder. ASSERT_EQ
    // leaves only this helper on failure, so the calling test goes on.
    void setOwnerAndTime(const std::string& rel, uid_t uid, gid_t gid) {
        ASSERT_EQ(::lchown(ws.path(rel).c_str(), uid, gid), 0) << rel;
        struct timespec times[2] = {{kListedMtime, 0}, {kListedMtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, ws.path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
    }

    testing::Workspace ws;
};

// Finds names by text search, not by parsing: 8 is the length of the key with its quotes and
// colon, and a name ends at the next quote. A name with an escaped quote would be cut short there,
// so this suits plain names only.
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
    // A link's target is relative to the folder it lies in, so "../target" leads to the folder
    // made above. "nowhere" leads to nothing, and that link sorts among the files.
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

    // An empty result is the text null, not [], whether the names have all vanished or there were
    // none to begin with.
    DirNames goneOnly;
    goneOnly.add("gone");
    EXPECT_EQ(listingJson(fd.get(), goneOnly, UserDb::load()), "null");
    EXPECT_EQ(listingJson(fd.get(), DirNames(), UserDb::load()), "null");
}

// Names a client may have made, every kind of entry, ids without names: the
// reply's bytes are fixed, whatever way it is built.
TEST_F(DirListing, HostileNamesGiveTheSameBytes) {
    ws.mkdir("h/empty dir");
    ws.mkdir("h/Zdir");
    const char* files[] = {"\"quote\"",
                           "back\\slash",
                           "<tag>&amp;",
                           "line\nfeed",
                           "tab\there",
                           "\x01ctl",
                           "bad\xff\xfe",
                           "sep\xe2\x80\xa8",
                           "\xc3\x84rger",
                           "a\xc3\xa4",
                           "emoji\xf0\x9f\x98\x80",
                           ".hidden"};
    // Size n and mode 0600 + n tell the files apart: ".hidden" is n = 11, octal 13, so it has 11
    // bytes and mode 0613, shown as -rw---x-wx.
    for (size_t n = 0; n < std::size(files); ++n)
        ws.write(std::string("h/") + files[n], std::string(n, 'x'), 0600 + static_cast<unsigned>(n));
    ASSERT_EQ(::symlink("Zdir", ws.path("h/to dir").c_str()), 0);
    // A link's size is the length of its target text: 10 bytes here, 4 for "Zdir" above.
    ASSERT_EQ(::symlink("no\"where\\<", ws.path("h/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(ws.path("h/fifo").c_str(), 0640), 0);
    // The set puts the names in byte order, since a directory iterator promises none, and the ids
    // below go by that position. "Zdir" is at 4, counted from 0, so it gets uid ids[1], alice, and
    // gid ids[2], which has no name and is listed as 4242.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ws.path("h"))) names.insert(e.path().filename());
    const unsigned ids[] = {0, 1000, 4242};
    size_t i = 0;
    for (const std::string& name : names) {
        setOwnerAndTime("h/" + name, ids[i % 3], ids[(i + 1) % 3]);
        ++i;
    }
    // Directory sizes depend on the file system, so they are read here and put in place of @E and
    // @Z below.
    struct stat empty, zdir;
    ASSERT_EQ(::lstat(ws.path("h/empty dir").c_str(), &empty), 0);
    ASSERT_EQ(::lstat(ws.path("h/Zdir").c_str(), &zdir), 0);
    std::string want =
        R"([{"name":"empty dir","size":@E,"modtime":1700000000,"isdir":true,"issymlink":false,"mode":"drwxr-xr-x","owner":"alice","group":"4242"})"
        R"(,{"name":"to dir","size":4,"modtime":1700000000,"isdir":true,"issymlink":true,"linktarget":"Zdir","mode":"lrwxrwxrwx","owner":"root","group":"staff"})"
        R"(,{"name":"Zdir","size":@Z,"modtime":1700000000,"isdir":true,"issymlink":false,"mode":"drwxr-xr-x","owner":"alice","group":"4242"})"
        R"(,{"name":"\u001ctl","size":5,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw----r-x","owner":"root","group":"staff"})"
        R"(,{"name":"\"quote\"","size":0,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw-------","owner":"alice","group":"4242"})"
        R"(,{"name":".hidden","size":11,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw---x-wx","owner":"4242","group":"root"})"
        R"(,{"name":"\u003ctag\u003e\u0026amp;","size":2,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw-----w-","owner":"root","group":"staff"})"
        R"(,{"name":"aä","size":9,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw---x--x","owner":"4242","group":"root"})"
        R"(,{"name":"back\\slash","size":1,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw------x","owner":"root","group":"staff"})"
        R"(,{"name":"bad\ufffd\ufffd","size":6,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw----rw-","owner":"alice","group":"4242"})"
        R"(,{"name":"dangling","size":10,"modtime":1700000000,"isdir":false,"issymlink":true,"linktarget":"no\"where\\\u003c","mode":"lrwxrwxrwx","owner":"4242","group":"root"})"
        R"(,{"name":"emoji😀","size":10,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw---x-w-","owner":"root","group":"staff"})"
        R"(,{"name":"fifo","size":0,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw-r-----","owner":"4242","group":"root"})"
        R"(,{"name":"line\nfeed","size":3,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw-----wx","owner":"root","group":"staff"})"
        R"(,{"name":"sep\u2028","size":7,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw----rwx","owner":"alice","group":"4242"})"
        R"(,{"name":"tab\there","size":4,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw----r--","owner":"4242","group":"root"})"
        R"(,{"name":"Ärger","size":8,"modtime":1700000000,"isdir":false,"issymlink":false,"mode":"-rw---x---","owner":"alice","group":"4242"}])";
    want.replace(want.find("@E"), 2, std::to_string(empty.st_size));
    want.replace(want.find("@Z"), 2, std::to_string(zdir.st_size));
    EXPECT_EQ(list("h"), want);
}

// More entries than one thread takes: the slices read in parallel must come
// back whole, each record with its own owner and group, in one order.
TEST_F(DirListing, LargeDirectoryIsReadInSlices) {
    struct Id {
        unsigned id;
        const char* name;
    };
    // Each table ends in an id without a name, which is listed as its number. Three owners against
    // two groups make neighbours differ in both, so a record given the next entry's ids would not
    // match.
    const Id owners[] = {{0, "root"}, {1000, "alice"}, {4242, "4242"}};
    const Id groups[] = {{1001, "wheel"}, {77, "77"}};
    constexpr int kEntries = 3000;
    std::vector<FileInfo> dirs, files;
    // The number counts down as i goes up, "n3000" and then "N2999", so creation order is the
    // reverse of the expected one. No number repeats, so the order never hangs on a tie.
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
    // Each record goes through the general JSON writer by itself, so the listing has to equal that
    // writer's records joined with commas. The size is over 1 once something follows the opening
    // bracket.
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
