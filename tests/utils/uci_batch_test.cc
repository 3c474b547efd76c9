/*
 * Checks the scripts that feed lines to "uci batch" and then run a follow-up command. The first
 * tests use a FakeExecutor to compare the generated text and to show that unsuitable lines start
 * nothing. The UciStandIn tests run a real bash with a substitute uci on PATH, to see what arrives
 * there and whose exit status is returned. The Checked functions put "set -e" first, so a failing
 * step ends the script.
 */
#include "utils/uci_batch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_executor.h"

namespace {

using platform::Context;
namespace fs = std::filesystem;

TEST(UciBatch, ScriptText) {
    testsupport::FakeExecutor fake;
    fake.on([](const platform::exec::Command&) { return true; }, {});
    ASSERT_FALSE(utils::UCIBatchRun(Context::background(), {"set network.lan.ipaddr='192.168.1.1'", "commit network"},
                                    "/etc/init.d/network reload", 10));
    ASSERT_FALSE(utils::UCIBatchRun(Context::background(), {}, "", 0));
    ASSERT_FALSE(utils::UciCommitAndApply(Context::background(), {"dhcp", "network"}));
    // The stopping forms: the same lines after "set -e".
    ASSERT_FALSE(utils::UCIBatchRunChecked(Context::background(), {"commit network"}, "/etc/init.d/network reload", 0));
    ASSERT_FALSE(utils::UciCommitAndApplyChecked(Context::background(), {"dhcp"}));

    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 5u);
    for (const auto& c : calls) EXPECT_EQ(c.argv, (std::vector<std::string>{"bash"}));
    // The quotes around EOF stop the shell from expanding anything in the lines, and "<<-" removes
    // their leading tabs.
    EXPECT_EQ(calls[0].input,
              "uci -q batch <<-'EOF' > /dev/null\n"
              "set network.lan.ipaddr='192.168.1.1'\n"
              "commit network\n"
              "EOF\n"
              "/etc/init.d/network reload\n"
              "\n");
    // No lines and no follow-up still make a script, whereas UciCommitAndApply refuses an empty
    // list.
    EXPECT_EQ(calls[1].input, "uci -q batch <<-'EOF' > /dev/null\nEOF\n\n\n");
    EXPECT_EQ(calls[2].input,
              "uci commit dhcp\n"
              "ubus call service event '{\"type\":\"config.change\", \"data\":{\"package\":\"dhcp\"}}'\n"
              "uci commit network\n"
              "ubus call service event '{\"type\":\"config.change\", \"data\":{\"package\":\"network\"}}'\n");
    EXPECT_EQ(calls[3].input,
              "set -e\nuci -q batch <<-'EOF' > /dev/null\ncommit network\nEOF\n/etc/init.d/network reload\n\n");
    EXPECT_EQ(calls[4].input,
              "set -e\nuci commit dhcp\n"
              "ubus call service event '{\"type\":\"config.change\", \"data\":{\"package\":\"dhcp\"}}'\n");
}

TEST(UciBatch, RefusesLinesThatEndTheBatchEarly) {
    testsupport::FakeExecutor fake;  // no rules: nothing may start
    // The here-document ends at a line that reads EOF once leading tabs are gone, so "\t\tEOF"
    // would end it too. In the first row the line feeds inside one entry would leave "reboot" to
    // run as a shell command.
    const std::vector<std::string> bad[] = {
        {"set a.b.c='x'", "set a.b.d='1'\nEOF\nreboot"},
        {"set a.b.c='x\r'"},
        {"EOF"},
        {"\t\tEOF"},
    };
    for (const auto& lines : bad) {
        SCOPED_TRACE(lines.back());
        // One bad line refuses the whole batch before a shell starts, even when the lines before
        // it are fine.
        EXPECT_TRUE(utils::UCIBatchRun(Context::background(), lines, "", 0));
    }
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(utils::UciCommitAndApply(Context::background(), {}).message(), "empty commands");
}

// A stand-in `uci` first on PATH that keeps what it was fed, and fails when
// the batch starts with "fail".
class UciStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char tmpl[] = "/tmp/tv-uci-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The script exits with 9 unless called as "uci -q batch", and stores its input as "fed"
        // in its own directory. The temporary stream closes at the end of this statement, so the
        // file is complete before it is run.
        std::ofstream(dir_ / "uci") << "#!/bin/sh\n"
                                       "[ \"$1 $2\" = \"-q batch\" ] || exit 9\n"
                                       "cat > \"${0%/*}/fed\"\n"
                                       "read -r first < \"${0%/*}/fed\"\n"
                                       "case \"$first\" in fail*) exit 5;; esac\n"
                                       "echo 'to /dev/null'\n";
        fs::permissions(dir_ / "uci", fs::perms::owner_all);
        oldPath_ = ::getenv("PATH");
        ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }
    std::string fed() const {
        std::stringstream ss;
        ss << std::ifstream(dir_ / "fed").rdbuf();
        return ss.str();
    }

    fs::path dir_;
    std::string oldPath_;
};

TEST_F(UciStandIn, LinesReachUciUntouched) {
    // An unquoted here-document would expand the first three values and collapse the double
    // backslash in the fourth. Only the leading tab of the last line may go.
    const std::vector<std::string> lines = {
        "set x.home.v='$HOME'",
        "set x.cmd.v='`id`'",
        "set x.sub.v='$(id)'",
        R"(set x.slash.v='a\b\\c')",
        "\tset x.tab.v='leading tab goes'",
    };
    platform::Error err = utils::UCIBatchRun(Context::background(), lines, "echo follow-up", 0);
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(fed(),
              "set x.home.v='$HOME'\n"
              "set x.cmd.v='`id`'\n"
              "set x.sub.v='$(id)'\n"
              "set x.slash.v='a\\b\\\\c'\n"
              "set x.tab.v='leading tab goes'\n");
}

// The plain form answers with the follow-up's status (the Part's form); the stopping form
// answers a failed batch and then runs no follow-up.
TEST_F(UciStandIn, ResultIsOfTheFollowUpElseOfTheBatch) {
    struct Case {
        const char* name;
        std::string line;
        std::string followUp;
        std::string error, checkedError;
    };
    // Leaves a file behind as proof that the follow-up ran.
    const std::string mark = "echo ran > " + (dir_ / "followed").string();
    const Case cases[] = {
        {"both succeed", "set a.b.c=1", "true", "", ""},
        {"follow-up fails", "set a.b.c=1", "exit 3", "exit status 3", "exit status 3"},
        {"batch fails, no follow-up", "fail", "", "exit status 5", "exit status 5"},
        {"batch fails, follow-up succeeds", "fail", mark, "", "exit status 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A script ends with the status of its last command, so a succeeding follow-up hides the
        // failed batch. Blank lines change no status, so with an empty follow-up the 5 of the
        // batch comes through.
        EXPECT_EQ(utils::UCIBatchRun(Context::background(), {c.line}, c.followUp, 5).message(), c.error);
        // The plain form may just have created the marker; it has to go so that the last check
        // speaks only for the stopping form.
        fs::remove(dir_ / "followed");
        EXPECT_EQ(utils::UCIBatchRunChecked(Context::background(), {c.line}, c.followUp, 5).message(), c.checkedError);
        EXPECT_FALSE(fs::exists(dir_ / "followed"));
    }
}

}  // namespace
