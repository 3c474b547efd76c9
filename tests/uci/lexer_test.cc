/*
 * Checks how the lexer cuts UCI text into items by comparing their display forms, which hold the
 * type, the text and a byte offset. lexAll drives the lexer to its first end or error, and the
 * table runs it over valid and broken input. For ordinary items the offset is the position just
 * after the item, closing quote included. The remaining tests cover behaviour after the end, and
 * the display form and UTF-8 helpers on their own.
 */
#include "uci/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uci {
namespace {

// Every item up to and including the first EOF or error, in display form.
std::vector<std::string> lexAll(std::string_view text) {
    lexer l(text);
    std::vector<std::string> out;
    // The stopping item is kept, so a case's expected list has to end with an EOF or Error entry.
    for (;;) {
        item it = l.nextItem();
        out.push_back(it.String());
        if (it.typ == itemEOF || it.typ == itemError) return out;
    }
}

struct LexCase {
    const char* name;
    std::string text;
    std::vector<std::string> items;
};

// gtest finds this by argument lookup and prints the case name instead of the struct's raw bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexerTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTest, Items) {
    const LexCase& c = GetParam();
    EXPECT_EQ(lexAll(c.text), c.items) << c.name;
}

// Offsets can be checked by counting: in "config wifi-iface 'w0'" the keyword ends at 6, the type
// at 17 and the quoted name at 22. An EOF offset is the length of the text. A # may begin an
// unquoted value, as in #x, but inside one it starts a comment, so y#z yields y. Keywords need no
// space after them: configX is Config followed by the identifier X. The last argument names cases
// by index because gtest allows no spaces in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTest,
    ::testing::Values(
        LexCase{"empty", "", {R"((EOF "" 0))"}}, LexCase{"blanks and comments", " \t\n# c\n\n#x", {R"((EOF "" 10))"}},
        LexCase{"section and options",
                "config wifi-iface 'w0'\n\toption ssid \"a b\"\n\tlist ports lan1\n",
                {R"((Config "config" 6))", R"((Ident "wifi-iface" 17))", R"((String "w0" 22))",
                 R"((Option "option" 30))", R"((Ident "ssid" 35))", R"((String "a b" 41))", R"((List "list" 47))",
                 R"((Ident "ports" 53))", R"((String "lan1" 58))", R"((EOF "" 59))"}},
        LexCase{"unquoted name is any first character plus name characters",
                "config t #x\n",
                {R"((Config "config" 6))", R"((Ident "t" 8))", R"((String "#x" 11))", R"((EOF "" 12))"}},
        LexCase{"keywords are plain prefixes",
                "configX\n",
                {R"((Config "config" 6))", R"((Ident "X" 7))", R"((EOF "" 8))"}},
        LexCase{"comment after quoted value, # ends unquoted value",
                "option a 'x' # c\noption b y#z\n",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((String "x" 12))", R"((Option "option" 23))",
                 R"((Ident "b" 25))", R"((String "y" 27))", R"((EOF "" 30))"}},
        LexCase{"escapes stay, continuation lines too",
                "option a 'x\\'y\\\nz'\n",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((String "x\\'y\\\nz" 18))", R"((EOF "" 19))"}},
        LexCase{"long values are cut in the display form",
                "option a '12345678901234567890123456789'\n",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((String "1234567890123456789012345"... 40))",
                 R"((EOF "" 41))"}},
        LexCase{
            "package name", "package 'net'\n", {R"((Package "package" 7))", R"((String "net" 13))", R"((EOF "" 14))"}},
        // Errors, each with the offset where it was found.
        LexCase{"unknown word",
                "bogus-word-here x\n",
                {R"((Error "expected keyword (package, config, option, list) or eof, got \"bogus-word…\"" 0))"}},
        LexCase{"carriage return",
                "config t 'x'\r\n",
                {R"((Config "config" 6))", R"((Ident "t" 8))", R"((String "x" 12))",
                 R"((Error "expected keyword (package, config, option, list) or eof, got \"\\r\\n\"" 12))"}},
        LexCase{"incomplete package name",
                "package net\n",
                {R"((Package "package" 7))", R"((Error "incomplete package name" 11))"}},
        LexCase{"unterminated quoted at line feed",
                "option a 'x\ny'\n",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((Error "unterminated quoted string" 11))"}},
        LexCase{"unterminated quoted at end",
                "option a \"x",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((Error "unterminated quoted string" 11))"}},
        LexCase{"unterminated unquoted at end",
                "option a b",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((Error "unterminated unquoted string" 10))"}},
        LexCase{"backslash at end",
                "option a b\\",
                {R"((Option "option" 6))", R"((Ident "a" 8))", R"((Error "unterminated unquoted string" 11))"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(LexerTest, StaysAtEndAfterStopping) {
    lexer l("config t\n");
    // Takes the Config and Ident items; later calls must keep returning EOF without moving on.
    for (int i = 0; i < 2; ++i) l.nextItem();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.nextItem().typ, itemEOF);
}

// A type number outside the known ones is printed as a number instead of failing.
TEST(ItemTest, DisplayForms) {
    EXPECT_EQ(itemTypeName(static_cast<itemType>(12)), "%itemType(12)");
    // The cut counts characters, not bytes; errors are never cut.
    std::string wide;
    // Each é takes two bytes, so 26 of them are 52 bytes; the cut after 25 characters falls at
    // byte 50, not in the middle of one.
    for (int i = 0; i < 26; ++i) wide += "é";
    EXPECT_EQ((item{itemString, wide, 3}.String()), "(String \"" + wide.substr(0, 50) + "\"... 3)");
    std::string longError(30, 'e');
    EXPECT_EQ((item{itemError, longError, 1}.String()), "(Error \"" + longError + "\" 1)");
}

// The three characters are a, é and the lone byte 0xff, which counts as one. The literal is split
// before b because b is a hex digit and would otherwise be read as part of the \xff escape.
TEST(ItemTest, FirstRunesCountsCharactersAndStrayBytes) {
    EXPECT_EQ(firstRunes("aé\xff"
                         "b",
                         3),
              "aé\xff");
    // Asking for more characters than there are returns the whole text.
    EXPECT_EQ(firstRunes("ab", 5), "ab");
    // An invalid sequence gives the replacement character and a size of 1, so a caller moves on by
    // a single byte.
    EXPECT_EQ(decodeRune("\xed\xa0\x80"), std::make_pair(char32_t{0xFFFD}, size_t{1}));  // a surrogate
    EXPECT_EQ(decodeRune("\xf0\x9f\x98\x80"), std::make_pair(char32_t{0x1F600}, size_t{4}));
}

}  // namespace
}  // namespace uci
