/*
 * Runs lists of words through parseCommandLine and checks the variant it returns. One table
 * expects an Options value and an empty error stream; the other expects an int exit status, with a
 * complaint and the usage text on that stream. Each case has its own stream, so no text carries
 * over.
 */
#include "filemanager/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace filemanager {
namespace {

TEST(CommandLine, OptionsAsGoFlagReadsThem) {
    const Options defaults{"/", false, "8080", "", "", "", false, "http://127.0.0.1"};
    // The word "extra" ends the options in the second case, so the "-all=false" after it is not
    // read and the second field stays true. In the third, the empty word after "-dir" counts as a
    // value and replaces the default "/".
    const std::pair<std::vector<std::string>, Options> cases[] = {
        {{}, defaults},
        // One or two dashes, values after "=" or as the next word; options end at the first other word.
        {{"-dir=/mnt", "--all", "-port", "9000", "--sock=/var/run/fm.sock", "-user", "u", "-pass=p", "-v", "-luci",
          "http://[::1]:81", "extra", "-all=false"},
         {"/mnt", true, "9000", "/var/run/fm.sock", "u", "p", true, "http://[::1]:81"}},
        {{"-all=false", "-dir", ""}, {"", false, "8080", "", "", "", false, "http://127.0.0.1"}},
    };
    for (const auto& [args, want] : cases) {
        std::ostringstream err;
        auto got = parseCommandLine("lantrell", args, err);
        ASSERT_TRUE(std::holds_alternative<Options>(got)) << err.str();
        EXPECT_TRUE(std::get<Options>(got) == want) << (args.empty() ? "defaults" : args.front());
        EXPECT_EQ(err.str(), "");
    }
}

TEST(CommandLine, HelpAndBadOptionsEndWithTheirStatus) {
    const std::tuple<std::vector<std::string>, int, const char*> cases[] = {
        {{"-h"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"-bogus"}, 2, "flag provided but not defined: -bogus\n"},
        {{"-all=maybe"}, 2, "invalid boolean value \"maybe\" for -all"},
        {{"-port"}, 2, "flag needs an argument: -port\n"},
    };
    for (const auto& [args, status, complaint] : cases) {
        SCOPED_TRACE(args.front());
        std::ostringstream err;
        auto got = parseCommandLine("lantrell", args, err);
        ASSERT_TRUE(std::holds_alternative<int>(got));
        EXPECT_EQ(std::get<int>(got), status);
        // Only the start is compared, because the usage text follows on the same stream. For the
        // two help cases the empty prefix matches anything, so there the status carries the check.
        EXPECT_TRUE(err.str().starts_with(complaint)) << err.str();
        for (const char* usage :
             {"Usage of lantrell:\n", "  -all\n    \tShow all files (including hidden files) when specified\n",
              "  -dir string\n    \tWorking directory for file browser (default \"/\")\n",
              "Port to listen on (default is 8080 if not using socket) (default \"8080\")",
              "Listen on unix socket file (leave empty to use port)\n", "Username for basic authentication\n",
              "Password for basic authentication\n", "  -v\tPrint version\n", "  -luci string\n"}) {
            EXPECT_NE(err.str().find(usage), std::string::npos) << usage;
        }
    }
}

}  // namespace
}  // namespace filemanager
