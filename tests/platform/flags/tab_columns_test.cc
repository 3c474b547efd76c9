/*
 * Checks that alignColumns turns tab-separated cells into columns padded with spaces.
 */
#include "platform/flags/tab_columns.h"

#include <gtest/gtest.h>

namespace {

// A column is as wide as its widest cell plus two spaces: with "a" above "ccc" the width is 3 + 2
// = 5, so "a" is followed by four spaces and "ccc" by two.
TEST(AlignColumns, PadsEachBlockToItsWidestCell) {
    struct Case {
        std::string_view name, in, want;
    } cases[] = {
        {"one block", "a\tb\nccc\td\n", "a    b\nccc  d\n"},
        {"a line without tabs ends the block", "a\tb\n\nlonger\tc\n", "a  b\n\nlonger  c\n"},
        {"an empty last cell keeps the padding", "ab\t\nabcd\tx\n", "ab    \nabcd  x\n"},
        {"width counts characters, not bytes", "中\tx\nab\ty\n", "中   x\nab  y\n"},
        {"columns are aligned one by one", "a\tb\tc\nxx\ty\tz\n", "a   b  c\nxx  y  z\n"},
        {"a later column only spans the lines that have it", "a\tbbbb\tc\nxx\ty\n", "a   bbbb  c\nxx  y\n"},
        {"text without a final line feed", "a\tb", "a  b"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::flags::alignColumns(c.in), c.want) << c.name;
}

}  // namespace
