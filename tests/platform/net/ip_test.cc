/*
 * Checks how text and raw bytes become an IP and turn back into text. Parsed addresses hold 16
 * bytes even for IPv4, and a refused text gives an empty IP whose string is empty too.
 */
#include "platform/net/ip.h"

#include <gtest/gtest.h>

namespace {

using platform::net::IP;
using platform::net::parseIP;

TEST(IP, ParsesTextForms) {
    struct Case {
        std::string text;
        std::string canonical;  // empty: refused
        bool hasV4;
    };
    // The length 12 takes in the bytes behind the NUL, so a parser that stops there would wrongly
    // accept the last row.
    const Case cases[] = {
        {"192.168.1.1", "192.168.1.1", true},
        {"::ffff:10.0.0.1", "10.0.0.1", true},
        {"fe80::1", "fe80::1", false},
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1", false},
        {"", "", false},
        {"1.2.3", "", false},
        {"1.2.3.4 ", "", false},
        {"256.1.1.1", "", false},
        {"01.2.3.4", "", false},
        {"fe80::1%eth0", "", false},
        {std::string("1.2.3.4\0junk", 12), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IP ip = parseIP(c.text);
        EXPECT_EQ(ip.string(), c.canonical);
        EXPECT_EQ(ip.empty(), c.canonical.empty());
        if (!ip.empty()) {
            EXPECT_EQ(ip.bytes().size(), 16u);
        }
        EXPECT_EQ(!ip.to4().empty(), c.hasV4);
    }
}

TEST(IP, FourByteFormAndMalformedLengths) {
    IP four({192, 168, 1, 1});
    EXPECT_EQ(four.to4(), four);
    EXPECT_EQ(four.string(), "192.168.1.1");
    EXPECT_EQ(parseIP("192.168.1.1").to4(), four);

    // Five bytes are neither form, so the value has no text.
    IP odd({1, 2, 3, 4, 5});
    EXPECT_TRUE(odd.to4().empty());
    EXPECT_EQ(odd.string(), "");
}

}  // namespace
