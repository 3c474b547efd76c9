/*
 * Checks the text that renderBullets makes from pairs of level and text.
 */
#include "platform/term/bullets.h"

#include <gtest/gtest.h>

namespace {

using platform::term::BulletItem;
using platform::term::renderBullets;

TEST(Bullets, TwoBlanksPerLevelThenTheBullet) {
    struct Case {
        const char* name;
        std::vector<BulletItem> items;
        std::string text;
    };
    // Level 2 puts four blanks before the bullet. Line feeds stand between items, not after the
    // last, and an empty text still leaves the bullet and the blank behind it.
    const Case cases[] = {
        {"nothing", {}, ""},
        {"one item, no line feed after it", {{0, "LAN"}}, "\u25CF LAN"},
        {"nested and back",
         {{0, "LAN"}, {1, "IPv4: 192.168.1.1"}, {2, "Name: eth1"}, {0, "WAN"}},
         "\u25CF LAN\n  \u25CF IPv4: 192.168.1.1\n    \u25CF Name: eth1\n\u25CF WAN"},
        {"an empty text keeps its line", {{1, ""}, {1, "IPv6: "}}, "  \u25CF \n  \u25CF IPv6: "},
    };
    for (const auto& c : cases) EXPECT_EQ(renderBullets(c.items), c.text) << c.name;
}

}  // namespace
