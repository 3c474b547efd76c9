/*
 * Runs short UCI texts through parse and compares the result as plain text. A successful parse is
 * flattened by dump, a failed one is judged by its error type and message, and both are held
 * against the same expected field. The table covers merging of sections and options, joining of
 * quoted runs, and the errors that come from the lexer or the parser. One value that spans two
 * lines is checked directly.
 */
#include "uci/parser.h"

#include <gtest/gtest.h>

#include "uci/errors.h"

namespace uci {
namespace {

// A compact picture of a package: one line per section and option.
std::string dump(const config& c) {
    // Sections and options keep their order, so the expected text pins that too. An unnamed
    // section leaves the name empty, as in [t ].
    std::string out;
    for (const section& s : c.Sections) {
        out += "[" + s.Type + " " + s.Name + "]";
        for (const option& o : s.Options) {
            // Only lists carry a mark, which shows whether an option kept its kind after a list
            // line was added to it.
            out += " " + o.Name + (o.Type == OptionType::TypeList ? "(list)=" : "=");
            // Values are joined with bare commas and no quoting, so "1,2" could be one value or
            // two; case texts should avoid commas inside values.
            for (size_t i = 0; i < o.Values.size(); ++i) out += (i ? "," : "") + o.Values[i];
        }
        out += "\n";
    }
    return out;
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string want;  // dump, or the error message
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// A case does not say whether it should fail. If parse takes the wrong way, the texts differ,
// since error messages begin with "parse error:" and dumps with a bracket or nothing.
TEST_P(ParseTest, Result) {
    const ParseCase& c = GetParam();
    auto got = parse("pkg", c.text);
    if (got) {
        EXPECT_EQ(got->Name, "pkg");
        EXPECT_EQ(dump(*got), c.want) << c.name;
    } else {
        // The type is checked besides the message, because callers can tell a parse failure from
        // other errors by it.
        EXPECT_NE(got.error().as<ParseError>(), nullptr) << c.name;
        EXPECT_EQ(got.error().message(), c.want) << c.name;
    }
}

// Adjacent runs form one value: 'Bob'\''s Wi-Fi' is 'Bob', an escaped apostrophe and 's Wi-Fi',
// giving Bob's Wi-Fi. A quoted run standing alone keeps its backslashes, so 'a\'b' stays a\'b.
// Repeating an option replaces its value, a repeated list entry is stored once, and a list line on
// an option appends, giving x=1,2. A second header with the same name adds to the first section,
// even when the name is the display form @t[0]. Unknown text in messages is cut to ten bytes, with
// \r and \n counting as one each.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(
        ParseCase{"only blanks and comments", "\n  \t\n# nothing\n", ""},
        ParseCase{"as the tool writes it",
                  "\nconfig interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n\tlist dns '8.8.8.8'\n"
                  "\nconfig rule\n\toption name 'r'\n\n",
                  "[interface lan] proto=static dns(list)=1.1.1.1,8.8.8.8\n[rule ] name=r\n"},
        ParseCase{"repeated option keeps the last value, repeated list entry one copy",
                  "config t 'a'\n option x '1'\n option x '2'\n list l 'v'\n list l 'v'\n", "[t a] x=2 l(list)=v\n"},
        ParseCase{"list line on an option adds a value and keeps the kind", "config t\n option x '1'\n list x '2'\n",
                  "[t ] x=1,2\n"},
        ParseCase{"same named header merges, first type stays",
                  "config t 'a'\n option x '1'\nconfig u 'a'\n option y '2'\n", "[t a] x=1 y=2\n"},
        ParseCase{"unnamed headers stay apart", "config t\nconfig t\n", "[t ]\n[t ]\n"},
        ParseCase{"a header naming an unnamed section by its display name merges into it",
                  "config t\nconfig t '@t[0]'\n option x '1'\n", "[t ] x=1\n"},
        ParseCase{"quoted value with escaped quote keeps the backslash", "config t\n option x 'a\\'b'\n",
                  "[t ] x=a\\'b\n"},
        ParseCase{"adjacent runs as the tool writes an apostrophe",
                  "config wifi-iface 'w'\n\toption ssid 'Bob'\\''s Wi-Fi'\n\tlist l 'a'\\''b' # note\n",
                  "[wifi-iface w] ssid=Bob's Wi-Fi l(list)=a'b\n"},
        ParseCase{"adjacent runs of every kind make one value",
                  "config t\n option a \"a\"'b'\n option b 'x'y\\ z\n option c 'p'\"q\\\"r\"\n option d ''\\'''\n",
                  "[t ] a=ab b=xy z c=pq\"r d='\n"},
        ParseCase{"a run read alone keeps its backslashes when a comment or keyword follows",
                  "config t\n option x 'a\\'b' # it's\n option y 'c' option z 'd'\n", "[t ] x=a\\'b y=c z=d\n"},
        ParseCase{"an unclosed run after a quoted one", "config t\n option x 'a'\\''b\n",
                  "parse error: expected keyword (package, config, option, list) or eof, got \"\\\\''b\\n\""},
        ParseCase{"quoted last line without line feed", "config t\n option x 'v'", "[t ] x=v\n"},
        ParseCase{"name without type", "config 'x'\n",
                  R"(parse error: expected identifier while parsing config section, got (String "x" 10))"},
        ParseCase{"option before any section", "option a 'b'\n",
                  R"(parse error: expected package or config token, got (Option "option" 6))"},
        ParseCase{"package lines are refused", "package 'network'\nconfig t\n",
                  "parse error: UCI imports/exports are not yet supported"},
        ParseCase{"package keyword without a string", "package\n", "parse error: incomplete package name"},
        ParseCase{"option without name", "config t\n option 'v'\n", "parse error: expected option name"},
        ParseCase{"list without name", "config t\n list 'v'\n", "parse error: expected option name"},
        ParseCase{"option without value", "config t\n option a\nconfig u\n",
                  R"(parse error: expected option value, got (Config "config" 25))"},
        ParseCase{"unquoted value on the last line", "config t\n option x v",
                  "parse error: unterminated unquoted string"},
        ParseCase{"line feed inside quotes", "config t\n option x 'a\nb'\n", "parse error: unterminated quoted string"},
        ParseCase{"bad quote in name place", "config t 'x\n", "parse error: unterminated quoted string"},
        ParseCase{"carriage returns", "config t 'a'\r\n option x 'y'\r\n",
                  "parse error: expected keyword (package, config, option, list) or eof, got \"\\r\\n option …\""},
        ParseCase{"a keyword is a plain prefix", "configuration\n", "[uration ]\n"},
        ParseCase{"unknown word cut to ten bytes", "x-1234567890\n",
                  "parse error: expected keyword (package, config, option, list) or eof, got \"x-12345678…\""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Unlike a bare line feed in quotes, which is an error, one after a backslash is accepted. Both
// characters stay in the value, which is therefore four characters long: a, backslash, line feed,
// b.
TEST(ParseTest, ContinuationLineStaysInValue) {
    auto got = parse("p", "config t\n option x 'a\\\nb'\n");
    // Fatal, because the next line reads through the result.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Sections[0].Options[0].Values[0], "a\\\nb");
}

}  // namespace
}  // namespace uci
