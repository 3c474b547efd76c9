/*
 * Drives a small command-line application from a list of words to an action, a help text or an
 * error. Most actions of the fixture's app note their name, flag values and remaining words in
 * `seen`. run() puts a program name in front, passes the words to platform::flags::run and gives
 * back the error text. Two traces tell the outcome: `seen` stays empty when no recording action
 * ran, and `out` holds what was printed. Both outlive a single run, so the table loops clear them
 * before each case.
 */
#include "platform/flags/app.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

using namespace platform::flags;

// What the last action saw.
struct Seen {
    std::string action;
    std::map<std::string, std::string> values;
    std::vector<std::string> args;
    // The full command line, program name included; args starts after the command and its flags,
    // if there are any.
    std::vector<std::string> whole;
};

class AppTest : public ::testing::Test {
protected:
    // An action that records its context; `names` are the flags it reads.
    Action record(std::string action, std::vector<std::string> names = {}) {
        // The name and flag list are copied into the lambda, which outlives this call; `this` is a
        // bare pointer, so the action must not run once the fixture is gone.
        return [this, action, names](const platform::flags::Context& ctx) {
            seen = Seen{action, {}, ctx.args(), ctx.wholeArgs()};
            for (const std::string& name : names) {
                // The type to read is picked by flag name: "more" is boolean, "seconds" an
                // integer, and the rest are strings. All become text so that one map can hold
                // them.
                if (name == "more") {
                    seen->values[name] = ctx.boolean(name) ? "true" : "false";
                } else if (name == "seconds") {
                    seen->values[name] = std::to_string(ctx.integer(name));
                } else {
                    seen->values[name] = ctx.string(name);
                }
            }
            return platform::Error();
        };
    }

    // The order of commands matters: the help text lists them in this order, and a later test
    // reaches lan as commands[2].
    App app{
        .name = "tarnvale",
        .usage = "tarnvale for OrvaneOS.",
        .action = record("console"),
        .commands =
            {
                {"version", "Show the current version", {BoolFlag{"more"}}, record("version", {"more"})},
                {"serve",
                 "",
                 {StringFlag{"addr", "127.0.0.1:3038"}, StringFlag{"unix"}},
                 [](const platform::flags::Context& ctx) {
                     // Fails with the address in its text, which shows both that the flag value
                     // arrives and that the error comes out unchanged.
                     return platform::errorf("listen tcp {}: address already in use", ctx.string("addr"));
                 }},
                {"lan",
                 "Change the LAN ip",
                 {StringFlag{"ip", "", "set LAN ip, example: 192.168.100.1"},
                  StringFlag{"mask", "255.255.255.0", "set LAN mask, example: 255.255.255.0"}},
                 record("lan", {"ip", "mask", "undeclared"})},
                {"ifaceEvent",
                 "Run when interface changed",
                 {StringFlag{"unix", "/var/run/tarnvale/local.sock"}},
                 record("ifaceEvent", {"unix"})},
                {"wait",
                 "Wait before retrying",
                 {IntFlag{"seconds", 5, "wait `N` seconds"}},
                 record("wait", {"seconds"})},
            },
    };
    std::optional<Seen> seen;

    // Runs `words` after the program name; returns the error text.
    std::string run(std::vector<std::string> words) {
        words.insert(words.begin(), "/usr/sbin/tarnvale");
        return platform::flags::run(app, words, out).message();
    }
    std::ostringstream out;
};

// The name column is as wide as the longest name plus two blanks: "ifaceEvent" has 10 letters, so
// descriptions start 12 characters after the indent. serve has no description, and its line keeps
// the padding.
const char* const kAppHelp =
    "NAME:\n"
    "   tarnvale - tarnvale for OrvaneOS.\n"
    "\n"
    "USAGE:\n"
    "   tarnvale [global options] command [command options] [arguments...]\n"
    "\n"
    "COMMANDS:\n"
    "   version     Show the current version\n"
    "   serve       \n"
    "   lan         Change the LAN ip\n"
    "   ifaceEvent  Run when interface changed\n"
    "   wait        Wait before retrying\n"
    "   help, h     Shows a list of commands or help for one command\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --help, -h  show help\n";

// The default is shown for mask, in quotes, but not for ip, whose default is empty. The built-in
// help flag comes last.
const char* const kLanHelp =
    "NAME:\n"
    "   tarnvale lan - Change the LAN ip\n"
    "\n"
    "USAGE:\n"
    "   tarnvale lan [command options] [arguments...]\n"
    "\n"
    "OPTIONS:\n"
    "   --ip value    set LAN ip, example: 192.168.100.1\n"
    "   --mask value  set LAN mask, example: 255.255.255.0 (default: \"255.255.255.0\")\n"
    "   --help, -h    show help\n";

TEST_F(AppTest, RunsTheNamedCommandWithItsFlagsAndWords) {
    // Members left out of a row are empty, so the first row expects no args. Values are compared
    // as text: "0x10" for seconds is expected back as "16".
    struct Case {
        std::vector<std::string> words;
        std::string action;
        std::map<std::string, std::string> values;
        std::vector<std::string> args;
    } cases[] = {
        {{"version"}, "version", {{"more", "false"}}},
        {{"version", "--more"}, "version", {{"more", "true"}}},
        {{"version", "-more=false", "x"}, "version", {{"more", "false"}}, {"x"}},
        {{"lan", "-ip", "10.0.0.1"}, "lan", {{"ip", "10.0.0.1"}, {"mask", "255.255.255.0"}, {"undeclared", ""}}},
        {{"lan", "--ip=10.0.0.1", "--mask", "255.0.0.0", "extra"},
         "lan",
         {{"ip", "10.0.0.1"}, {"mask", "255.0.0.0"}, {"undeclared", ""}},
         {"extra"}},
        {{"ifaceEvent", "wan", "ifup"}, "ifaceEvent", {{"unix", "/var/run/tarnvale/local.sock"}}, {"wan", "ifup"}},
        // Flags come before the words; later dashes are words.
        {{"ifaceEvent", "wan", "-unix", "/x"},
         "ifaceEvent",
         {{"unix", "/var/run/tarnvale/local.sock"}},
         {"wan", "-unix", "/x"}},
        {{"ifaceEvent", "-unix", "/tmp/s", "--", "-x"}, "ifaceEvent", {{"unix", "/tmp/s"}}, {"-x"}},
        {{"wait", "-seconds", "0x10"}, "wait", {{"seconds", "16"}}},
        // Anything that names no command runs the default action.
        {{}, "console"},
        {{"nosuch", "lan"}, "console", {}, {"nosuch", "lan"}},
        {{"Version"}, "console", {}, {"Version"}},
        {{"-x"}, "console", {}, {"-x"}},
        {{"--help=false"}, "console", {}, {"--help=false"}},
    };
    for (const Case& c : cases) {
        std::string trace = c.words.empty() ? "(none)" : c.words.front() + " ...";
        seen.reset();
        out.str("");
        EXPECT_EQ(run(c.words), "") << trace;
        ASSERT_TRUE(seen) << trace;
        EXPECT_EQ(seen->action, c.action) << trace;
        // A flag that the command does not declare reads as an empty string, as "undeclared" does
        // in the lan rows.
        EXPECT_EQ(seen->values, c.values) << trace;
        EXPECT_EQ(seen->args, c.args) << trace;
        // The whole command line stays in reach, program name first.
        std::vector<std::string> whole{"/usr/sbin/tarnvale"};
        whole.insert(whole.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(seen->whole, whole) << trace;
        EXPECT_EQ(out.str(), "") << trace;
    }
}

TEST_F(AppTest, UsageErrorPrintsComplaintAndCommandHelpWithoutRunning) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"lan", "-x"}, "flag provided but not defined: -x"},
        {{"lan", "--gateway=1.1.1.1"}, "flag provided but not defined: -gateway"},
        {{"lan", "-ip"}, "flag needs an argument: -ip"},
        {{"lan", "-ip", "1.2.3.4", "-mask"}, "flag needs an argument: -mask"},
        {{"lan", "--help=maybe"}, "invalid boolean value \"maybe\" for -help: parse error"},
    };
    for (const Case& c : cases) {
        seen.reset();
        out.str("");
        EXPECT_EQ(run(c.words), c.error);
        EXPECT_FALSE(seen) << c.error;
        // Every row calls lan, so it is the help of lan that follows the complaint and a blank
        // line.
        EXPECT_EQ(out.str(), "Incorrect Usage: " + c.error + "\n\n" + kLanHelp) << c.error;
    }

    out.str("");
    // The wording depends on the type: an integer complaint says "for flag -seconds", a boolean
    // one just "for -more".
    EXPECT_EQ(run({"wait", "-seconds", "soon"}), "invalid value \"soon\" for flag -seconds: parse error");
    EXPECT_EQ(run({"version", "-more=yes"}), "invalid boolean value \"yes\" for -more: parse error");
    EXPECT_FALSE(seen);
}

TEST_F(AppTest, ActionErrorIsReturned) {
    EXPECT_EQ(run({"serve", "-addr", ":80"}), "listen tcp :80: address already in use");
    // An action's own error is no usage error, so no help is printed.
    EXPECT_EQ(out.str(), "");
}

TEST_F(AppTest, HelpShowsGeneratedTextAndRunsNothing) {
    // A help flag before the command counts for the application, one after it for the command:
    // "--help lan" gives the general text, "lan -h" that of lan. Backquotes in a flag's usage name
    // its value, so `N` shows as "--seconds N" and loses its quotes in the description.
    struct Case {
        std::vector<std::string> words;
        std::string want;
    } cases[] = {
        {{"help"}, kAppHelp},
        {{"h"}, kAppHelp},
        {{"-h"}, kAppHelp},
        {{"--help", "lan"}, kAppHelp},
        {{"help", "lan"}, kLanHelp},
        {{"lan", "-h"}, kLanHelp},
        {{"lan", "-ip", "1.2.3.4", "--help", "x"}, kLanHelp},
        {{"help", "version"},
         "NAME:\n"
         "   tarnvale version - Show the current version\n"
         "\n"
         "USAGE:\n"
         "   tarnvale version [command options] [arguments...]\n"
         "\n"
         "OPTIONS:\n"
         "   --more      (default: false)\n"
         "   --help, -h  show help\n"},
        {{"serve", "--help"},
         "NAME:\n"
         "   tarnvale serve\n"
         "\n"
         "USAGE:\n"
         "   tarnvale serve [command options] [arguments...]\n"
         "\n"
         "OPTIONS:\n"
         "   --addr value  (default: \"127.0.0.1:3038\")\n"
         "   --unix value  \n"
         "   --help, -h    show help\n"},
        {{"wait", "-h"},
         "NAME:\n"
         "   tarnvale wait - Wait before retrying\n"
         "\n"
         "USAGE:\n"
         "   tarnvale wait [command options] [arguments...]\n"
         "\n"
         "OPTIONS:\n"
         "   --seconds N  wait N seconds (default: 5)\n"
         "   --help, -h   show help\n"},
        {{"help", "h"},
         "NAME:\n"
         "   tarnvale help - Shows a list of commands or help for one command\n"
         "\n"
         "USAGE:\n"
         "   tarnvale help [command]\n"},
    };
    for (const Case& c : cases) {
        std::string trace = c.words.front() + " " + (c.words.size() > 1 ? c.words[1] : "");
        seen.reset();
        out.str("");
        EXPECT_EQ(run(c.words), "") << trace;
        EXPECT_FALSE(seen) << trace;
        EXPECT_EQ(out.str(), c.want) << trace;
    }
}

TEST_F(AppTest, HelpForUnknownTopicFails) {
    EXPECT_EQ(run({"help", "nosuch"}), "No help topic for 'nosuch'");
    EXPECT_EQ(out.str(), "");
}

TEST_F(AppTest, WithoutDefaultActionShowsHelp) {
    // With no default action an empty command line falls back to the general help and still counts
    // as success.
    app.action = nullptr;
    EXPECT_EQ(run({}), "");
    EXPECT_EQ(out.str(), kAppHelp);
}

TEST_F(AppTest, RefusesDuplicateNames) {
    std::vector<std::string> words = {"tarnvale", "lan"};
    // The three variants start from fresh copies, so each one throws for its own clash alone.
    App twice = app;
    twice.commands.push_back({"lan"});
    // Duplicate names are a mistake in the program and not in the user's input, so they are thrown
    // and not returned as an Error.
    EXPECT_THROW(platform::flags::run(twice, words, out), std::logic_error);
    App shadowsHelp = app;
    // "h" is the short name of the built-in help command, so an application cannot take it.
    shadowsHelp.commands.push_back({"h"});
    EXPECT_THROW(platform::flags::run(shadowsHelp, words, out), std::logic_error);
    App flagTwice = app;
    // commands[2] is lan, which already has the built-in help flag.
    flagTwice.commands[2].flags.push_back(StringFlag{"help"});
    EXPECT_THROW(platform::flags::run(flagTwice, words, out), std::logic_error);
}

}  // namespace
