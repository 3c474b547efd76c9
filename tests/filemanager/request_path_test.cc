/*
 * Pins down how request parameters become paths below the work directory, by text alone: the paths
 * in these tests are not created on disk. resolveRequestPath may yield the work directory itself,
 * while resolveEntryPath refuses it, and both refuse NUL bytes. The small helpers tested last
 * split paths and tell whether one lies below another.
 */
#include "filemanager/request_path.h"

#include <gtest/gtest.h>

namespace filemanager {
namespace {

TEST(ResolveRequestPath, NeverLeavesTheWorkDirectory) {
    struct Case {
        const char* workDir;
        // Each part is cleaned as if it started at the root, and only then joined. So
        // {"a/../../b"} gives /srv/w/b, but {"a", "../../x"} gives /srv/w/a/x: the dots of the
        // second part cannot undo the first.
        std::initializer_list<std::string_view> parts;
        const char* want;
    };
    const Case cases[] = {
        {"/srv/w", {}, "/srv/w"},
        {"/srv/w", {""}, "/srv/w"},
        {"/srv/w", {"", ""}, "/srv/w"},
        {"/srv/w", {"a"}, "/srv/w/a"},
        {"/srv/w", {"/a/"}, "/srv/w/a"},
        {"/srv/w", {"../../etc/passwd"}, "/srv/w/etc/passwd"},
        {"/srv/w", {"a/../../b"}, "/srv/w/b"},
        {"/srv/w", {"a", "../../x"}, "/srv/w/a/x"},
        {"/srv/w", {"..", ".."}, "/srv/w"},
        {"/srv/w", {"a", "."}, "/srv/w/a"},
        {"/srv/w", {"a//b/./c/", "//d"}, "/srv/w/a/b/c/d"},
        {"/srv/w", {"/x/../../..", "名 \"q\"\n"}, "/srv/w/名 \"q\"\n"},
        {"/srv/w/", {"a"}, "/srv/w/a"},
        {"/srv/../srv/w", {"a"}, "/srv/w/a"},
        {"/", {"../a"}, "/a"},
        {"/", {".."}, "/"},
        {"data", {"../../x"}, "data/x"},
    };
    for (const Case& c : cases) {
        std::string got = resolveRequestPath(c.workDir, c.parts).value();
        EXPECT_EQ(got, c.want) << c.workDir;
        // States the rule apart from the exact text wanted. The work directory is cleaned first
        // because some cases spell it "/srv/w/" or "/srv/../srv/w", while the result is already
        // clean.
        EXPECT_TRUE(isWorkDir(c.workDir, got) || isBelow(got, pathClean(c.workDir))) << got;
    }
    EXPECT_TRUE(isWorkDir("/srv/w/", "/srv/w"));
    EXPECT_FALSE(isWorkDir("/srv/w", "/srv/w/a"));
}

TEST(ResolveRequestPath, RefusesNulBytesAndTheWorkDirectoryAsAnEntry) {
    using namespace std::string_view_literals;
    // Cut short at the NUL, each of these would name the work directory or a folder above the entry.
    const std::initializer_list<std::string_view> withNul[] = {
        {"\0"sv}, {"/"sv, "\0"sv}, {"a\0b"sv}, {"sub"sv, "x\0"sv}, {"\0/../.."sv, "name"sv},
    };
    for (auto parts : withNul) {
        for (auto* resolve : {&resolveRequestPath, &resolveEntryPath}) {
            auto got = resolve("/srv/w", parts);
            ASSERT_FALSE(got) << got.value();
            EXPECT_TRUE(got.error().message().ends_with(": invalid argument")) << got.error().message();
            // The message still names a path below the work directory, so the refusal can be
            // traced to the request.
            EXPECT_TRUE(got.error().message().starts_with("/srv/w/")) << got.error().message();
        }
    }

    const std::initializer_list<std::string_view> workDir[] = {{}, {"", ""}, {"/", "."}, {"..", ".."}, {"..", "/"}};
    for (auto parts : workDir) {
        // The same parts go to both functions: one accepts the work directory as a result, the
        // other reports it as an error.
        EXPECT_EQ(resolveRequestPath("/srv/w/", parts).value(), "/srv/w");
        auto entry = resolveEntryPath("/srv/w/", parts);
        ASSERT_FALSE(entry);
        EXPECT_EQ(entry.error().message(), "/srv/w: invalid argument");
    }
    // ".." stands for nothing in its own part, so this names the entry d and not the folder above
    // it.
    EXPECT_EQ(resolveEntryPath("/srv/w", {"d", ".."}).value(), "/srv/w/d");
}

TEST(PathHelpers, BaseParentBelow) {
    // Trailing slashes are dropped before the last element is taken, and a backslash is an
    // ordinary character.
    const std::pair<const char*, const char*> base[] = {
        {"", "."}, {"/", "/"}, {"//", "/"}, {"a/b", "b"}, {"a/b/", "b"}, {"name", "name"}, {"C:\\x\\y", "C:\\x\\y"},
    };
    for (auto [in, want] : base) EXPECT_EQ(baseName(in), want) << in;

    EXPECT_EQ(parentDir("/a/b"), "/a");
    EXPECT_EQ(parentDir("/a"), "/");
    EXPECT_EQ(parentDir("a"), ".");

    struct Below {
        const char* path;
        const char* dir;
        bool want;
    };
    // Below is strict, so no path is below itself, and it goes by whole elements: /ab shares its
    // first letters with /a but lies beside it.
    const Below below[] = {
        {"/a/b", "/a", true}, {"/a", "/a", false}, {"/ab", "/a", false}, {"/a", "/", true}, {"/", "/", false},
    };
    for (const Below& b : below) EXPECT_EQ(isBelow(b.path, b.dir), b.want) << b.path << " in " << b.dir;
}

}  // namespace
}  // namespace filemanager
