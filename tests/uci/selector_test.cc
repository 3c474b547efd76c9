/*
 * Pins how section selectors of the form '@type[index]' are taken apart, resolved and produced.
 * The first two tests hand raw text to unmangleSectionName and check the whole error text or the
 * type and index it yields. The later ones parse small configs from strings and look sections up
 * through Get, getUnnamed and sectionName. Each test builds its own input, so their order does not
 * matter.
 */
#include "uci/selector.h"

#include <gtest/gtest.h>

#include "uci/config.h"
#include "uci/parser.h"

namespace uci {
namespace {

// Messages are compared whole, so the table also fixes which check answers first: "@a[]" has only
// four characters and gets the length error, although its index is empty as well.
TEST(SelectorTest, RefusedForms) {
    struct Case {
        const char* sel;
        const char* message;
    } cases[] = {
        {"@a[]", "implausible section selector: must be at least 5 characters long"},
        {"wifi[0]", "invalid syntax: section selector must start with @ sign"},
        {"@wifi[1", "invalid syntax: section selector must have format '@type[index]'"},
        {"@wifi", "invalid syntax: section selector must have format '@type[index]'"},
        {"@wifi[", "invalid syntax: section selector must have format '@type[index]'"},
        {"@wifi[]", "invalid syntax: index must be numeric: strconv.Atoi: parsing \"\": invalid syntax"},
        {"@wifi[ab]", "invalid syntax: index must be numeric: strconv.Atoi: parsing \"ab\": invalid syntax"},
        {"@wifi[-]", "invalid syntax: index must be numeric: strconv.Atoi: parsing \"-\": invalid syntax"},
        {"@wifi[99999999999999999999]",
         "invalid syntax: index must be numeric: strconv.Atoi: parsing \"99999999999999999999\": value out of range"},
        {"@wi@fi[0]", "invalid syntax: multiple @ signs found"},
        {"@wifi[[0]", "invalid syntax: multiple open brackets found"},
        {"@wifi]0[1]", "invalid syntax: multiple closed brackets found"},
        {"@wifi[0]x", "invalid syntax: multiple closed brackets found"},
    };
    for (const Case& c : cases) {
        auto got = unmangleSectionName(c.sel);
        // Must stop here on an unexpected success, because error() is read next.
        ASSERT_FALSE(got) << c.sel;
        EXPECT_EQ(got.error().message(), c.message) << c.sel;
    }
}

// The index may carry a sign or leading zeros, and the type may be empty: "@[00]" is exactly the
// five characters required and yields type "" with index 0.
TEST(SelectorTest, AcceptedForms) {
    struct Case {
        const char* sel;
        const char* type;
        int64_t index;
    } cases[] = {{"@wifi-iface[0]", "wifi-iface", 0}, {"@t[-1]", "t", -1}, {"@t[+2]", "t", 2}, {"@[00]", "", 0}};
    for (const Case& c : cases) {
        auto got = unmangleSectionName(c.sel);
        ASSERT_TRUE(got) << c.sel << ": " << got.error().message();
        EXPECT_EQ(got->type, c.type);
        EXPECT_EQ(got->index, c.index);
    }
}

TEST(SelectorTest, ResolvesAgainstSectionsOfTheType) {
    // The wifi-device section is not counted, so the three wifi-iface sections have indexes 0 to
    // 2, or -3 to -1 from the end. 3 and -4 are the first values outside.
    auto c = parse("wireless", "config wifi-iface 'a'\nconfig wifi-device\nconfig wifi-iface\nconfig wifi-iface 'c'\n");
    ASSERT_TRUE(c);
    struct Case {
        const char* sel;
        const char* found;  // name of the section found; "" for the unnamed one; null for none
    } cases[] = {{"@wifi-iface[0]", "a"},  {"@wifi-iface[1]", ""},      {"@wifi-iface[-1]", "c"},
                 {"@wifi-iface[-3]", "a"}, {"@wifi-iface[3]", nullptr}, {"@wifi-iface[-4]", nullptr},
                 {"@nothing[0]", nullptr}, {"@wifi-iface[x]", nullptr}};
    for (const Case& k : cases) {
        // Get answers null for a malformed selector such as "@wifi-iface[x]" just as for a section
        // that does not exist.
        const section* s = c->Get(k.sel);
        if (!k.found) {
            EXPECT_EQ(s, nullptr) << k.sel;
            continue;
        }
        ASSERT_NE(s, nullptr) << k.sel;
        EXPECT_EQ(s->Type, "wifi-iface") << k.sel;
        EXPECT_EQ(s->Name, k.found) << k.sel;
    }
    // getUnnamed takes type and index apart and reports the reason that Get reduces to null.
    auto out = getUnnamed(*c, "wifi-iface", 3);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), "invalid name: index out of bounds");
    EXPECT_EQ(getUnnamed(*c, "wifi-iface", -4).error().message(), "invalid name: index out of bounds");
    EXPECT_FALSE(getUnnamed(*c, "", 0));
}

TEST(SelectorTest, NamesFindExactlyAndEmptyFindsFirstUnnamed) {
    auto c = parse("p", "config t 'Lan'\nconfig t\nconfig u\n");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Get("lan"), nullptr);
    EXPECT_EQ(c->Get("Lan"), &c->Sections[0]);
    // Comparing addresses shows that Get returns the element inside Sections, not a copy.
    EXPECT_EQ(c->Get(""), &c->Sections[1]);
}

// Named sections use up an index too: 'a' is number 0 of type t, so the first unnamed t is
// "@t[1]".
TEST(SelectorTest, DisplayNamesCountNamedSectionsOfTheType) {
    auto c = parse("p", "config t 'a'\nconfig u\nconfig t\nconfig t\n");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sectionName(c->Sections[0]), "a");
    EXPECT_EQ(c->sectionName(c->Sections[1]), "@u[0]");
    EXPECT_EQ(c->sectionName(c->Sections[2]), "@t[1]");
    EXPECT_EQ(c->sectionName(c->Sections[3]), "@t[2]");
}

}  // namespace
}  // namespace uci
