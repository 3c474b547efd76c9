/*
 * Checks the parsers that turn the text of a flag into an integer or a boolean. Both return either
 * a value or an error whose message is one of two fixed reasons, "parse error" or "value out of
 * range".
 */
#include "platform/flags/value.h"

#include <gtest/gtest.h>

namespace {

using platform::flags::parseBool;
using platform::flags::parseInt;

// The prefix selects the base, and a bare leading 0 means octal, so "017" is 8 + 7 = 15. An
// underscore may stand between digits or right after a prefix.
TEST(ParseInt, AcceptsGoIntegerSyntax) {
    struct Case {
        std::string_view in;
        int64_t want;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0o17", 15},
        {"017", 15},
        {"0b101", 5},
        {"1_000", 1000},
        {"0x_1F", 31},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases) {
        auto got = parseInt(c.in);
        ASSERT_TRUE(got) << c.in << ": " << got.error().message();
        EXPECT_EQ(*got, c.want) << c.in;
    }
}

// "08" fails because its leading 0 makes it octal, where 8 is no digit. The range errors start one
// past INT64_MAX and one below INT64_MIN.
TEST(ParseInt, RefusesWithGoReasons) {
    struct Case {
        std::string_view in, reason;
    } cases[] = {
        {"", "parse error"},
        {"-", "parse error"},
        {"abc", "parse error"},
        {" 1", "parse error"},
        {"1.0", "parse error"},
        {"08", "parse error"},
        {"0x", "parse error"},
        {"_1", "parse error"},
        {"1_", "parse error"},
        {"1__0", "parse error"},
        {"9223372036854775808", "value out of range"},
        {"-9223372036854775809", "value out of range"},
        {"99999999999999999999", "value out of range"},
    };
    for (const Case& c : cases) {
        auto got = parseInt(c.in);
        ASSERT_FALSE(got) << c.in;
        EXPECT_EQ(got.error().message(), c.reason) << c.in;
    }
}

TEST(ParseBool, TakesOnlyGoSpellings) {
    for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(parseBool(yes), true) << yes;
    for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(parseBool(no), false) << no;
    // Case is not simply ignored: "TRUE", "True" and "true" pass, "tRUE" does not.
    for (std::string_view bad : {"", "yes", "on", "tRUE", "2"}) {
        auto got = parseBool(bad);
        ASSERT_FALSE(got) << bad;
        EXPECT_EQ(got.error().message(), "parse error");
    }
}

}  // namespace
