/*
 * Runs a table of lookups through haveUciSection against config fixtures written first, expecting
 * true only when both section type and name match exactly.
 */
#include "utils/uci_section.h"

#include <gtest/gtest.h>

#include "support/fixture_tree.h"

namespace utils {
namespace {

TEST(HaveUciSectionTest, MatchesTypeAndExactName) {
    testsupport::FixtureTree fx;
    // The last section is unnamed, so it is matched by position among interface sections: lan is
    // index 0, the device is not counted, and this one is @interface[1].
    fx.write("/etc/config/have_section_test", "config interface 'lan'\nconfig device 'wan'\nconfig interface\n");
    // The quote after open is never closed, so the lookup must fail even though the lan section
    // before it is well formed.
    fx.write("/etc/config/have_section_broken", "config interface 'lan'\n\toption x 'open\n");
    struct Case {
        const char* config;
        const char* type;
        const char* name;
        bool want;
    } cases[] = {
        {"have_section_test", "interface", "lan", true},
        {"have_section_test", "interface", "LAN", false},
        {"have_section_test", "interface", "wan", false},  // exists under another type
        {"have_section_test", "zone", "lan", false},
        {"have_section_test", "interface", "@interface[1]", true},
        {"have_section_test", "interface", "@interface[-1]", false},  // only the display form matches
        {"have_section_test", "interface", "", false},
        {"have_section_missing", "interface", "lan", false},
        {"have_section_broken", "interface", "lan", false},
    };
    // EXPECT_EQ does not stop the test, so one failing row still lets the later ones run.
    for (const Case& c : cases)
        EXPECT_EQ(haveUciSection(c.config, c.type, c.name), c.want) << c.config << " " << c.name;
}

}  // namespace
}  // namespace utils
