/*
 * Checks text helpers that follow Go's rules: split, the signed parsers atoi and parseInt, which
 * report failures as errors, and parseUintValue, which has no error and answers with 0 or the top
 * of the range.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Split, KeepsEveryPartAsGoDoes) {
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(platform::split("a:b:c", ':'), (Parts{"a", "b", "c"}));
    // Three separators make four parts, so the empty ones at both ends count.
    EXPECT_EQ(platform::split(":a::", ':'), (Parts{"", "a", "", ""}));
    EXPECT_EQ(platform::split("", ':'), (Parts{""}));
    EXPECT_EQ(platform::split("plain", ':'), (Parts{"plain"}));
}

TEST(Atoi, SignsDigitsRangeAndGoErrors) {
    // The lowest int64_t has no positive counterpart, so a parser that reads the digits first and
    // negates them later would refuse it. 9223372036854775808 without the sign is one above the
    // highest.
    struct Case {
        const char* in;
        int64_t value;
        const char* error;
    } cases[] = {
        {"42", 42, ""},
        {"+7", 7, ""},
        {"-500", -500, ""},
        {"-9223372036854775808", INT64_MIN, ""},
        {"9223372036854775808", 0, "strconv.Atoi: parsing \"9223372036854775808\": value out of range"},
        {"", 0, "strconv.Atoi: parsing \"\": invalid syntax"},
        {"+-1", 0, "strconv.Atoi: parsing \"+-1\": invalid syntax"},
        {"45 ", 0, "strconv.Atoi: parsing \"45 \": invalid syntax"},
        {"4.5", 0, "strconv.Atoi: parsing \"4.5\": invalid syntax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto got = platform::atoi(c.in);
        // Success counts as empty error text, so one comparison covers both outcomes.
        EXPECT_EQ(got ? std::string() : got.error().message(), c.error);
        if (got) {
            EXPECT_EQ(*got, c.value);
        }
    }
}

TEST(ParseInt, AtoisRulesUnderItsOwnName) {
    EXPECT_EQ(*platform::parseInt("-8080"), -8080);
    EXPECT_EQ(platform::parseInt("0x50").error().message(), "strconv.ParseInt: parsing \"0x50\": invalid syntax");
    EXPECT_EQ(platform::parseInt("99999999999999999999").error().message(),
              "strconv.ParseInt: parsing \"99999999999999999999\": value out of range");
}

TEST(ParseUintValue, DigitsOnlyAndTheTopOfTheRangeOnOverflow) {
    // Bad syntax gives 0, the same as the text "0". A number too large gives the highest value for
    // the given bits: 4294967296 with 32 becomes 4294967295, while with 64 the limit lies at
    // 18446744073709551615.
    struct Case {
        const char* in;
        int bits;
        uint64_t want;
    } cases[] = {
        {"6801", 32, 6801},
        {"0", 32, 0},
        {"4294967295", 32, UINT32_MAX},
        {"4294967296", 32, UINT32_MAX},
        {"99999999999999999999999", 32, UINT32_MAX},
        {"18446744073709551615", 64, UINT64_MAX},
        {"18446744073709551616", 64, UINT64_MAX},
        {"", 32, 0},
        {"+80", 32, 0},
        {"-1", 64, 0},
        {"80 ", 32, 0},
        {"8g", 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(platform::parseUintValue(c.in, c.bits), c.want);
    }
}

}  // namespace
