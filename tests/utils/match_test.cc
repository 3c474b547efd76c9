/*
 * Pins the two regular-expression helpers, one returning the first match and the other all of
 * them, each match as a list of strings.
 */
#include "utils/match.h"

#include <gtest/gtest.h>

namespace {

using Match = std::vector<std::string>;

TEST(Match, Once) {
    struct Case {
        const char* name;
        std::string subject;
        std::string pattern;
        Match want;
    };
    // Entry 0 is the whole match and one entry follows per group. A group that took no part stays
    // as "", so later groups keep their positions. No match and an invalid pattern both give an
    // empty list.
    const Case cases[] = {
        {"array status line",
         "md127 : active raid1 sdb1[1] sda1[0]",
         R"(^(md\d+) : (.+))",
         {"md127 : active raid1 sdb1[1] sda1[0]", "md127", "active raid1 sdb1[1] sda1[0]"}},
        {"leftmost only", "a1 b2", R"((\w)(\d))", {"a1", "a", "1"}},
        {"optional group that takes no part", "size 10", R"(size (\d+)( MB)?)", {"size 10", "10", ""}},
        {"no match", "nothing here", R"(md\d+)", {}},
        {"host name before the last dot", "nas.lan.home", R"(^(.+)\.)", {"nas.lan.", "nas.lan"}},
        {"multi-line flag", "a\nmd0 : x", R"((?m)^(md\d+))", {"md0", "md0"}},
        {"lazy", "<a><b>", "<(.+?)>", {"<a>", "a"}},
        {"invalid pattern", "abc", "(a", {}},
        {"back-reference is not RE2", "aa", R"((a)\1)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::matchStringOnce(c.subject, c.pattern), c.want);
    }
}

TEST(Match, All) {
    struct Case {
        const char* name;
        std::string subject;
        std::string pattern;
        std::vector<Match> want;
    };
    // An empty match directly after another match is dropped: "b*" on "abc" matches empty at 0,
    // "b" at 1, nothing at 2 and empty at 3. Steps go by character, so the two bytes of "é" count
    // once, but each byte of an invalid sequence counts alone. "^" keeps meaning the start of the
    // subject, not the place where the search resumed.
    const Case cases[] = {
        {"words between runs of blanks", "one   two \t three", R"(\S+)", {{"one"}, {"two"}, {"three"}}},
        {"groups per match", "sda=1 sdb=22", R"((\w+)=(\d+))", {{"sda=1", "sda", "1"}, {"sdb=22", "sdb", "22"}}},
        {"empty match after a match is skipped", "abc", "b*", {{""}, {"b"}, {""}}},
        {"empty matches step by character", "é1", "x*", {{""}, {""}, {""}}},
        {"an overlong form is two characters", "\xC0\x80", "x*", {{""}, {""}, {""}}},
        {"^ only at the start", "aaa", "^a", {{"a"}}},
        {"per line with (?m)",
         "md0 : a\nmd1 : b\n",
         R"((?m)^(md\d+) : (\w))",
         {{"md0 : a", "md0", "a"}, {"md1 : b", "md1", "b"}}},
        {"non-participating group", "k1 k", R"(k(\d)?)", {{"k1", "1"}, {"k", ""}}},
        {"no match", "abc", R"(\d)", {}},
        {"invalid pattern", "abc", "[", {}},
        {"empty subject", "", "a*", {{""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::matchAllWithStr(c.subject, c.pattern), c.want);
    }
}

}  // namespace
