#include "filemanager/file_info.h"

#include <gtest/gtest.h>

#include "filemanager/user_db.h"
#include "platform/json/writer.h"

namespace filemanager {
namespace {

TEST(ModeText, TypeLetterAndPermissionBits) {
    struct Case {
        mode_t mode;
        bool isDir, isSymlink;
        const char* want;
    };
    const Case cases[] = {
        {S_IFDIR | 0755, true, false, "drwxr-xr-x"},
        {S_IFREG | 0644, false, false, "-rw-r--r--"},
        {S_IFREG | 04751, false, false, "-rwxr-x--x"},  // set-user-ID is not shown
        {S_IFDIR | 01777, true, false, "drwxrwxrwx"},
        {S_IFLNK | 0777, true, true, "lrwxrwxrwx"},  // a link to a directory
        {S_IFIFO | 0600, false, false, "-rw-------"},
        {S_IFREG, false, false, "----------"},
    };
    for (const Case& c : cases) EXPECT_EQ(modeText(c.mode, c.isDir, c.isSymlink), c.want) << c.want;
}

TEST(LowerName, FoldsUnicodeAndReplacesBadBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"README.Md", "readme.md"},
        {"ÄÖÜ Straße", "äöü straße"},
        {"ΑΒΓ", "αβγ"},
        {"a\xffZ", "a\uFFFDz"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(lowerName(in), want) << in;
}

TEST(UserDbTable, ParsesEntriesAndSkipsJunk) {
    auto users = UserDb::Table::parse(
        "root:x:0:0:root:/root:/bin/ash\n"
        "# comment:x:5:5:::\n"
        "+nis:x:6:6:::\n"
        "short:x:7\n"
        "bad:x:abc:0:::\n"
        "dup:x:0:0:::\n"
        "\n"
        "daemon:*:1:1:daemon:/var:/bin/false",
        6);
    EXPECT_EQ(users.name(0), "root");  // the first entry of an id counts
    EXPECT_EQ(users.name(1), "daemon");
    for (unsigned id : {5u, 6u, 7u, 42u}) EXPECT_EQ(users.name(id), std::to_string(id));
    EXPECT_EQ(users.id("dup"), 0u);
    EXPECT_EQ(users.id("root"), 0u);
    for (const char* name : {"short", "bad", "+nis", "0", "nobody"}) EXPECT_FALSE(users.id(name)) << name;
}

TEST(FileInfoJson, FieldOrderAndOmittedTexts) {
    FileInfo full{"l<", 4, 1700000000, true, true, "../d", "lrwxrwxrwx", "root", "staff"};
    EXPECT_EQ(platform::json::marshal(full).value(),
              R"({"name":"l\u003c","size":4,"modtime":1700000000,"isdir":true,"issymlink":true,)"
              R"("linktarget":"../d","mode":"lrwxrwxrwx","owner":"root","group":"staff"})");
    EXPECT_EQ(platform::json::marshal(FileInfo{"f\xff"}).value(),
              R"({"name":"f\ufffd","size":0,"modtime":0,"isdir":false,"issymlink":false})");
}

}  // namespace
}  // namespace filemanager
