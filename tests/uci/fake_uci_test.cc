// The fake `uci` against real files in a fixture tree: staging in the delta
// directory, the output forms, and what commit writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/exec/exec.h"
#include "support/fixture_tree.h"

namespace {

// Tests run from <build>/tests; the fake is built into <build>/fakes/bin.
std::string fakeUci() {
    // The path comes from the running binary, not from the working directory: /b/tests/t gives
    // /b/fakes/bin/uci.
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "fakes" / "bin" / "uci").string();
}

// One command line with its exact expected result. Fields left out mean success with nothing on
// either output, so a bare {{"set", ...}} also checks that the command is silent.
struct Step {
    std::vector<std::string> args;
    std::string out;
    int status = 0;
    std::string err;
    std::string input;  // standard input, for batch
};

class FakeUciTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so a missing binary gives this one
        // message instead of a failure per step.
        ASSERT_TRUE(std::filesystem::exists(fakeUci())) << "build the fake_uci target first: " << fakeUci();
        // One named section and two unnamed ones, so that index lookups have something to tell
        // apart. The double-quoted "it's" shows that output uses its own quoting and not the
        // file's.
        fx.write("/etc/config/network",
                 "config interface 'lan'\n\toption proto 'static'\n\tlist dns '1.1.1.1'\n\n"
                 "config rule\n\toption name 'first'\n\nconfig rule\n\toption name \"it's\"\n");
    }

    // Starts a new process for each step, so what one step leaves for the next has to be in files.
    // env sets TV_FAKE_ROOT for that process alone, and no shell touches the arguments.
    platform::exec::Output uci(const Step& s) {
        std::vector<std::string> argv = {"env", "TV_FAKE_ROOT=" + fx.root(), fakeUci()};
        argv.insert(argv.end(), s.args.begin(), s.args.end());
        auto cmd = platform::exec::Command::args(argv);
        cmd.input = s.input;
        return platform::exec::run(platform::Context::background(), cmd);
    }

    // Steps run in order and build on each other. A mismatch is recorded without stopping the
    // rest, so the first reported failure is the one to look at.
    void runSteps(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            std::string where;
            for (const auto& a : s.args) where += a + " ";
            auto out = uci(s);
            EXPECT_EQ(out.out, s.out) << where;
            EXPECT_EQ(out.err, s.err) << where;
            int status = 0;
            // A non-zero exit arrives as an ExitError inside the output's error; without one the
            // status compared is 0.
            if (auto* e = out.error.as<platform::exec::ExitError>()) status = e->status();
            EXPECT_EQ(status, s.status) << where << out.error.message();
        }
    }

    testsupport::FixtureTree fx;
};

// Unnamed sections are shown by type and position, and a negative index counts from the end: with
// two rules, @rule[-1] is printed as @rule[1]. show quotes values for a shell, so it's becomes
// 'it'\''s', while get prints them bare. -q drops the message but keeps exit status 1.
TEST_F(FakeUciTest, ReadsShowAndGet) {
    runSteps({
        {{"show", "network"},
         "network.lan=interface\nnetwork.lan.proto='static'\nnetwork.lan.dns='1.1.1.1'\n"
         "network.@rule[0]=rule\nnetwork.@rule[0].name='first'\nnetwork.@rule[1]=rule\n"
         "network.@rule[1].name='it'\\''s'\n"},
        {{"show", "network.@rule[-1]"}, "network.@rule[1]=rule\nnetwork.@rule[1].name='it'\\''s'\n"},
        {{"show", "network.lan.dns"}, "network.lan.dns='1.1.1.1'\n"},
        {{"get", "network.lan"}, "interface\n"},
        {{"get", "network.@rule[0].name"}, "first\n"},
        {{"get", "network.lan.mtu"}, "", 1, "uci: Entry not found\n"},
        {{"-q", "get", "network.wan.proto"}, "", 1},
        {{"-q", "get", "nosuch.lan.proto"}, "", 1},
        {{"-q", "get", "network.@rule[2].name"}, "", 1},
        {{"-q", "show", "network.wan"}, "", 1},
        {{"get", "../etc.x.y"}, "", 1, "uci: Invalid argument\n"},
        {{"frobnicate"}, "", 1, "Usage: uci [-q] [-c confdir] [-t savedir] <command> [<arguments>]\n"},
    });
}

TEST_F(FakeUciTest, ChangesStayPendingUntilCommit) {
    std::string before = fx.read("/etc/config/network");
    runSteps({
        {{"add", "network", "rule"}, "cfgfc0005\n"},
        {{"set", "network.@rule[-1].name=new"}},
        {{"set", "network.wan=interface"}},
        {{"set", "network.wan.proto=dhcp"}},
        {{"add_list", "network.lan.dns=8.8.8.8"}},
        {{"add_list", "network.lan.dns=9.9.9.9"}},
        {{"del_list", "network.lan.dns=1.1.1.1"}},
        {{"delete", "network.@rule[0]"}},
        {{"rename", "network.lan.proto=kind"}},
        {{"-q", "delete", "network.lan.mtu"}, "", 1},
        {{"-q", "set", "network.nosuch.x=1"}, "", 1},
        {{"-q", "set", "network.bad-name=interface"}, "", 1},
        {{"get", "network.wan.proto"}, "dhcp\n"},
        {{"get", "network.lan.dns"}, "8.8.8.8 9.9.9.9\n"},
        {{"get", "network.cfgfc0005.name"}, "new\n"},
        {{"changes"},
         "network.cfgfc0005='rule'\nnetwork.cfgfc0005.name='new'\nnetwork.wan='interface'\n"
         "network.wan.proto='dhcp'\nnetwork.lan.dns+='8.8.8.8'\nnetwork.lan.dns+='9.9.9.9'\n"
         "network.lan.dns-='1.1.1.1'\n-network.cfgfc0003\nnetwork.lan.proto@kind\n"},
    });
    // The reads above already saw the new values, yet the config file must be unchanged: they come
    // from the delta file laid over it.
    EXPECT_EQ(fx.read("/etc/config/network"), before);
    EXPECT_TRUE(std::filesystem::exists(fx.path("/tmp/.uci/network")));

    runSteps({{{"commit", "network"}}, {{"changes"}, ""}});
    // commit rewrites the whole file in one layout, so the double-quoted name comes back
    // single-quoted. The renamed option keeps its place and value, and new sections follow the old
    // ones in the order they were added.
    EXPECT_EQ(fx.read("/etc/config/network"),
              "\nconfig interface 'lan'\n\toption kind 'static'\n\tlist dns '8.8.8.8'\n\tlist dns '9.9.9.9'\n"
              "\nconfig rule\n\toption name 'it'\\''s'\n"
              "\nconfig rule\n\toption name 'new'\n"
              "\nconfig interface 'wan'\n\toption proto 'dhcp'\n\n");
}

// The line for network.nosuch fails, yet the later lines and the commit still take effect; the
// failure shows in the final exit status 1. Quotes may enclose a whole word or part of one, and
// $HOME and the backticks stay literal text.
TEST_F(FakeUciTest, BatchReadsQuotedWordsAndKeepsGoingAfterAFailure) {
    runSteps({
        {{"-q", "batch"},
         "",
         1,
         "",
         "set network.lan.proto='dh'\\''cp'\n"
         "# a comment\n\n"
         "set network.nosuch.x=1\n"
         "set 'network.lan.ipaddr=192.168.1.1'\n"
         "add_list network.lan.dns=\"8.8.8.8\"\n"
         "set network.lan.note='$HOME `id`'\n"
         "commit network\n"},
        {{"show", "network.lan"},
         "network.lan=interface\nnetwork.lan.proto='dh'\\''cp'\nnetwork.lan.dns='1.1.1.1' '8.8.8.8'\n"
         "network.lan.ipaddr='192.168.1.1'\nnetwork.lan.note='$HOME `id`'\n"},
    });
    // show would also print staged values, so the file itself is read to prove that the commit
    // inside the batch ran.
    EXPECT_NE(fx.read("/etc/config/network").find("\toption proto 'dh'\\''cp'\n"), std::string::npos);
}

// Reverting a section drops its own entries and leaves the rule's change staged; reverting the
// package drops the rest, and get falls back to the value in the file. The change made through
// @rule[0] is recorded under the section's generated name.
TEST_F(FakeUciTest, RevertDropsStagedChanges) {
    runSteps({
        {{"set", "network.lan.proto=dhcp"}},
        {{"set", "network.@rule[0].name=changed"}},
        {{"revert", "network.lan"}},
        {{"changes", "network"}, "network.cfgfc0003.name='changed'\n"},
        {{"revert", "network"}},
        {{"changes"}, ""},
        {{"get", "network.@rule[0].name"}, "first\n"},
    });
}

// -c picks the config folder and -t the delta folder. The set is staged in the -t folder, so
// changes without -t finds nothing, and commit needs both options to bring the two together.
TEST_F(FakeUciTest, ConfigAndDeltaDirectoryOptions) {
    fx.write("/other/conf/app", "config app 'main'\n\toption port '80'\n");
    std::string conf = fx.path("/other/conf"), delta = fx.path("/other/delta");
    runSteps({
        {{"-c", conf, "get", "app.main.port"}, "80\n"},
        {{"-c", conf, "-t", delta, "set", "app.main.port=81"}},
        {{"-c", conf, "changes"}, ""},
        {{"-c", conf, "-t", delta, "changes"}, "app.main.port='81'\n"},
        {{"-c", conf, "-t", delta, "commit", "app"}},
    });
    EXPECT_EQ(fx.read("/other/conf/app"), "\nconfig app 'main'\n\toption port '81'\n\n");
}

TEST_F(FakeUciTest, ShowWithoutArgumentsListsEveryPackage) {
    fx.write("/etc/config/app", "config app 'main'\n\toption port '80'\n");
    // Replaces the larger file from SetUp to keep the expected listing short.
    fx.write("/etc/config/network", "config interface 'lan'\n");
    runSteps({{{"show"}, "app.main=app\napp.main.port='80'\nnetwork.lan=interface\n"}});
}

}  // namespace
