/*
 * Checks command-line parsing against the behaviour and the texts of Go's flag package. Options
 * declares a typical set of flags and keeps the references that FlagSet returns for them; parse()
 * changes the values behind those references, so the tests read results from the struct. Each
 * table case builds a new Options, so no value carries over from one case to the next. Whatever
 * the set prints goes to a string stream and is compared byte for byte with the expected text.
 */
#include "platform/flags/flag_set.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using platform::flags::FlagSet;

// The file manager's options plus an integer, as a program declares them.
struct Options {
    explicit Options(std::ostream& out) : set("lantrell") { set.setOutput(&out); }

    // Must stay the first member: the initializers below call it, and members are initialized in
    // the order of their declaration.
    FlagSet set;
    const std::string& dir = set.string("dir", "/", "Working directory for file browser");
    const bool& all = set.boolean("all", false, "Show all files (including hidden files) when specified");
    const std::string& port = set.string("port", "8080", "Port to listen on (default is 8080 if not using socket)");
    const std::string& sock = set.string("sock", "", "Listen on unix socket file (leave empty to use port)");
    const std::string& user = set.string("user", "", "Username for basic authentication");
    const std::string& pass = set.string("pass", "", "Password for basic authentication");
    const bool& v = set.boolean("v", false, "Print version");
    // The word in backquotes names the value in the usage text, so kUsage has "-tries times"
    // followed by "how many times to try" without the quotes.
    const int64_t& tries = set.integer("tries", 3, "how many `times` to try");
};

// Flags are listed by name, not in the order Options declares them. A one-letter switch such as -v
// has its text on the same line after a tab; the others put it on a new line after four spaces and
// a tab.
const char* const kUsage =
    "Usage of lantrell:\n"
    "  -all\n"
    "    \tShow all files (including hidden files) when specified\n"
    "  -dir string\n"
    "    \tWorking directory for file browser (default \"/\")\n"
    "  -pass string\n"
    "    \tPassword for basic authentication\n"
    "  -port string\n"
    "    \tPort to listen on (default is 8080 if not using socket) (default \"8080\")\n"
    "  -sock string\n"
    "    \tListen on unix socket file (leave empty to use port)\n"
    "  -tries times\n"
    "    \thow many times to try (default 3)\n"
    "  -user string\n"
    "    \tUsername for basic authentication\n"
    "  -v\tPrint version\n";

TEST(FlagSet, ParsesLikeGoFlag) {
    // Fields that a case leaves out keep the defaults given here. These must match the defaults in
    // Options, so that each case also checks that options it does not mention stay unchanged.
    struct Case {
        std::vector<std::string> args;
        std::string dir = "/", port = "8080", sock;
        bool all = false, v = false;
        int64_t tries = 3;
        std::vector<std::string> rest;
    } cases[] = {
        {{}},
        {{"-dir", "/mnt", "--port=9000", "-all", "--v"}, "/mnt", "9000", "", true, true},
        {{"--sock", "/tmp/run/lantrell.sock"}, "/", "8080", "/tmp/run/lantrell.sock"},
        // A switch never takes the next word; only "=" gives it a value.
        {{"-all", "false"}, "/", "8080", "", true, false, 3, {"false"}},
        {{"-all=false", "-v=1"}, "/", "8080", "", false, true},
        // A value may be empty, hold "=", or begin with a dash.
        {{"-dir=", "-sock=a=b", "-port", "-all"}, "", "-all", "a=b"},
        {{"-tries", "0x10"}, "/", "8080", "", false, false, 16},
        // The options end at the first other word, "-" or after "--".
        {{"file", "-all"}, "/", "8080", "", false, false, 3, {"file", "-all"}},
        {{"-v", "-", "-all"}, "/", "8080", "", false, true, 3, {"-", "-all"}},
        {{"--", "-all"}, "/", "8080", "", false, false, 3, {"-all"}},
        // The last of a repeated option wins.
        {{"-dir", "/a", "-dir", "/b"}, "/b"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Options o(out);
        platform::Error err = o.set.parse(c.args);
        // front() on an empty vector is undefined, and the first case has no arguments.
        std::string trace = c.args.empty() ? "(none)" : c.args.front() + " ...";
        ASSERT_FALSE(err) << trace << ": " << err.message();
        EXPECT_EQ(o.dir, c.dir) << trace;
        EXPECT_EQ(o.port, c.port) << trace;
        EXPECT_EQ(o.sock, c.sock) << trace;
        EXPECT_EQ(o.all, c.all) << trace;
        EXPECT_EQ(o.v, c.v) << trace;
        EXPECT_EQ(o.tries, c.tries) << trace;
        EXPECT_EQ(o.set.args(), c.rest) << trace;
        // A successful parse prints nothing.
        EXPECT_EQ(out.str(), "") << trace;
    }
}

// An unknown flag is named with one dash and without its value, however it was typed:
// "--verbose=1" is reported as -verbose. Syntax errors quote the word as it stands, as in
// "---dir".
TEST(FlagSet, ComplainsWithGoTextsThenUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-x"}, "flag provided but not defined: -x"},
        {{"--verbose=1"}, "flag provided but not defined: -verbose"},
        {{"-dir"}, "flag needs an argument: -dir"},
        {{"-all=yes"}, "invalid boolean value \"yes\" for -all: parse error"},
        {{"-tries", "many"}, "invalid value \"many\" for flag -tries: parse error"},
        {{"--tries=99999999999999999999"},
         "invalid value \"99999999999999999999\" for flag -tries: value out of range"},
        {{"---dir"}, "bad flag syntax: ---dir"},
        {{"-=x"}, "bad flag syntax: -=x"},
        {{"-v", "-dir", "/mnt", "-nope"}, "flag provided but not defined: -nope"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Options o(out);
        platform::Error err = o.set.parse(c.args);
        EXPECT_EQ(err.message(), c.error);
        // parse() itself writes the error, a line feed and the whole usage text, so a caller that
        // prints err as well would show it twice.
        EXPECT_EQ(out.str(), c.error + "\n" + kUsage) << c.error;
        EXPECT_EQ(platform::flags::exitStatus(err), 2) << c.error;
    }
}

TEST(FlagSet, HelpPrintsUsageAndExitsZero) {
    for (const char* word : {"-h", "--h", "-help", "--help"}) {
        std::ostringstream out;
        Options o(out);
        // Parsing stops at the help word: -all before it is accepted, but -dir after it is not
        // reached, so dir is still "/" below. Unlike a real error, the request prints the usage
        // with no message in front.
        platform::Error err = o.set.parse({"-all", word, "-dir", "/x"});
        EXPECT_TRUE(err.is(platform::flags::errHelp())) << word;
        EXPECT_EQ(platform::flags::exitStatus(err), 0) << word;
        EXPECT_EQ(out.str(), kUsage) << word;
        EXPECT_EQ(o.dir, "/") << word;
    }
}

TEST(FlagSet, ProgramMayDefineHelpItself) {
    std::ostringstream out;
    FlagSet set("prog");
    set.setOutput(&out);
    // Once h is defined, -h is an ordinary switch that sets it and no longer a request for help.
    const bool& help = set.boolean("h", false, "");
    EXPECT_FALSE(set.parse({"-h"}));
    EXPECT_TRUE(help);
    // Has to come before the next parse, which prints the usage to the same stream.
    EXPECT_EQ(out.str(), "");
    // Defining h leaves the long form alone: -help is still undefined and so still asks for help.
    EXPECT_TRUE(set.parse({"-help"}).is(platform::flags::errHelp()));
}

TEST(FlagSet, UsageTextFollowsGoPrintDefaults) {
    std::ostringstream out;
    Options o(out);
    EXPECT_EQ(o.set.usage(), kUsage);

    // Defaults equal to the zero value are not shown; a string default is
    // quoted; a multi-line usage keeps its indent; an empty name gives "Usage:".
    FlagSet other("");
    // Defined as q, on, n but listed as n, on, q. The flag n has no text and still gets its
    // indented line.
    other.string("q", "a\"b", "quoted");
    other.boolean("on", true, "first\nsecond");
    other.integer("n", 0, "");
    EXPECT_EQ(other.usage(),
              "Usage:\n"
              "  -n int\n"
              "    \t\n"
              "  -on\n"
              "    \tfirst\n"
              "    \tsecond (default true)\n"
              "  -q string\n"
              "    \tquoted (default \"a\\\"b\")\n");
}

TEST(FlagSet, RefusesBadDefinitions) {
    FlagSet set("prog");
    set.string("dir", "", "");
    // A name can be defined once, whatever the type of the second definition.
    EXPECT_THROW(set.boolean("dir", false, ""), std::logic_error);
    EXPECT_THROW(set.string("-x", "", ""), std::logic_error);
    // parse() ends a name at the first "=", so "-a=b" means flag a with value b, and a flag called
    // a=b could not be reached.
    EXPECT_THROW(set.string("a=b", "", ""), std::logic_error);
}

}  // namespace
