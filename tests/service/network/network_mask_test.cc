/*
 * Checks the conversion between dotted netmasks and prefix lengths in both directions. Parsing
 * returns a length or an error with an exact text, while formatting has no error and clamps
 * lengths outside 0 to 32.
 */
#include "service/network/network_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(SubNetMaskToLen, Table) {
    struct Case {
        const char* mask;
        int len;
        const char* error;
    };
    const Case cases[] = {
        {"255.255.255.0", 24, ""},
        {"255.255.255.255", 32, ""},
        {"0.0.0.0", 0, ""},
        {"255.255.128.0", 17, ""},
        {"255.255.0.255", 0, ""},  // ones not all first
        {"255.255.255", 0, "netmask:255.255.255 is not valid, pattern should like: 255.255.255.0"},
        {"255.255.255.0.0", 0, "netmask:255.255.255.0.0 is not valid, pattern should like: 255.255.255.0"},
        {"255.256.0.0", 0, "netmask cannot greater than 255, current value is: [256]"},
        {"255.x.0.0", 0, R"(strconv.Atoi: parsing "x": invalid syntax)"},
        {"255..0.0", 0, R"(strconv.Atoi: parsing "": invalid syntax)"},
        {"255.255.255.-1", 0, R"(strconv.Atoi: parsing "-1": invalid syntax)"},  // would wrap to 255
        {"255.99999999999999999999.0.0", 0, R"(strconv.Atoi: parsing "99999999999999999999": value out of range)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto got = service::SubNetMaskToLen(c.mask);
        // An empty error text marks a case that must succeed.
        if (*c.error) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), c.error);
        } else {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(*got, c.len);
        }
    }
}

TEST(LenToSubNetMask, Table) {
    // 17 leaves one bit for the third octet, hence 128; 33 is treated as 32 and -1 as 0.
    const std::pair<int, const char*> cases[] = {{24, "255.255.255.0"},   {17, "255.255.128.0"},   {0, "0.0.0.0"},
                                                 {32, "255.255.255.255"}, {33, "255.255.255.255"}, {-1, "0.0.0.0"},
                                                 {1, "128.0.0.0"}};
    for (const auto& [len, mask] : cases) EXPECT_EQ(service::LenToSubNetMask(len), mask) << len;
}

}  // namespace
