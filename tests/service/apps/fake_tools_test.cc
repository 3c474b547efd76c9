// The fake-tools executor that the option-route tests run real shell text
// through: tools that would change the machine never reach it.
#include "fake_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/context.h"

namespace {

using platform::Context;
using platform::exec::Command;

class FakeToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servicetest::FakeToolsExecutor::available())
            << "build the fake_uci target first: " << servicetest::fakeBin();
    }
    std::string calls() const {
        return std::filesystem::exists(tools.callLog()) ? fx.read("/.stand-in-calls") : std::string();
    }

    testsupport::FixtureTree fx;
    // Built from fx and so declared after it; it is also destroyed first, while the tree still
    // exists.
    servicetest::FakeToolsExecutor tools{fx};
};

TEST_F(FakeToolsTest, ToolsByNameReachTheirStandIns) {
    auto r = platform::exec::run(Context::background(),
                                 Command::bash("reboot now; dd if=/dev/zero of=/dev/sda count=1; "
                                               "ip link set eth0 down; mount /dev/sda1 /mnt; echo done"));
    EXPECT_FALSE(r.error) << r.error.message() << r.err;
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(calls(),
              "reboot now\n"
              "dd if=/dev/zero of=/dev/sda count=1\n"
              "ip link set eth0 down\n"
              "mount /dev/sda1 /mnt\n");
}

TEST_F(FakeToolsTest, ToolsByFolderAreRefusedBeforeAnythingRuns) {
    // The shell texts touch this file before they name the tool, so its absence shows that the
    // whole text was refused, not just its last command.
    const std::string ran = fx.path("/ran");
    // The refusal covers the command text, a script on standard input and a plain argument list.
    // In the last case the words are joined with line feeds, so "/mkfs.ext4" is followed by one
    // and counts as a complete name.
    const Command cases[] = {
        Command::bash("touch " + ran + "; /sbin/reboot"),
        Command::bash("touch " + ran + " && /usr/sbin/ip link set eth0 down"),
        Command::bash("touch " + ran + "; /etc/init.d/network restart"),
        Command::bashScript("touch " + ran + "\nuci commit\n/bin/mount -a\n"),
        Command::args({"/sbin/mkfs.ext4", "/dev/sda1"}),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back() + c.input);
        auto r = platform::exec::run(Context::background(), c);
        EXPECT_EQ(r.error.message(), "exit status 125");
        EXPECT_NE(r.err.find("fake tools: refusing a command that names /"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(ran));
    }
    EXPECT_EQ(calls(), "");
}

TEST_F(FakeToolsTest, UciRunsAgainstTheFixture) {
    fx.write("/etc/config/tarnvale", "config tarnvale 'main'\n");
    // The commit is needed for the value to reach the config file, which is where the test looks
    // for it.
    auto r = platform::exec::run(Context::background(),
                                 Command::bash("uci set tarnvale.main.setup=1 && uci commit tarnvale"));
    EXPECT_FALSE(r.error) << r.error.message() << r.err;
    EXPECT_NE(fx.read("/etc/config/tarnvale").find("option setup '1'"), std::string::npos);
}

}  // namespace
