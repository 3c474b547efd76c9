/*
 * Checks reading and saving the list of hidden modules in /etc/config/tarnvale. Reading is tested
 * against a file that changes between calls. Saving does not write the file itself but sends a uci
 * batch script to a shell, so one test compares the script text for each kind of body, and another
 * runs the captured script with bash and a fake uci, then reads the file back. The two views
 * belong together: the first fixes the quoting, the second shows that the quoting works.
 */
#include "service/system/system_modules.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/json/json.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using platform::Context;
using platform::io::StringReader;
using testsupport::FakeExecutor;

// The reader looks for the section named modules and its module list; the main section beside it
// is there to be left alone.
const char* kWithSection =
    "config tarnvale 'main'\n\toption disable_update_check '1'\n\n"
    "config disabledisplay 'modules'\n\tlist module 'nas'\n\tlist module 'wifi'\n";
const char* kWithoutSection = "config tarnvale 'main'\n";

// Marshals the result at once, so each check compares the whole reply, including that an empty
// list is written as [] and not left out.
std::string getReply() { return platform::json::marshal(service::SystemModuleSettingsGet()).value(); }

// One tree serves all the steps on purpose: each state follows a different one that has already
// been read, so a stale copy would show up as the previous list.
TEST(SystemModuleSettingsGet, ReadsTheFileAsItIsNow) {
    testsupport::FixtureTree fx;
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":[]}})") << "no package at all";
    fx.write("/etc/config/tarnvale", kWithSection);
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":["nas","wifi"]}})");
    fx.write("/etc/config/tarnvale", kWithoutSection);
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":[]}})") << "changed behind the cache";
    fx.write("/etc/config/tarnvale", "config disabledisplay 'modules'\n");
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":[]}})") << "a section without the list";
    fx.write("/etc/config/tarnvale", kWithSection);
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":["nas","wifi"]}})");
    std::filesystem::remove(fx.path("/etc/config/tarnvale"));
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":[]}})") << "not the copy cached before";
}

// The quotes around EOF stop the shell from expanding anything in the body, so a module called
// $(reboot) reaches uci as plain text.
const std::string kBatchHead = "uci -q batch <<-'EOF' > /dev/null\n";
const std::string kBatchTail = "commit tarnvale\nEOF\n\n\n";

// An existing section is deleted before it is set again, so that old entries do not survive next
// to the new ones; without a section there is no delete line. Inside single quotes an apostrophe
// is written by closing the quotes, adding an escaped one and opening them again, so it's becomes
// 'it'\''s'. A line break would start a new batch command, which is why such a name is refused.
TEST(SystemModuleSettingsPost, BuildsTheBatch) {
    struct Case {
        const char* name;
        const char* file;
        std::string body;
        std::string script;  // empty: nothing runs
        std::string error;
    };
    const Case cases[] = {
        {"replaces an existing list", kWithSection, R"({"diableDisplay":["app","it's"]})",
         kBatchHead +
             "delete tarnvale.modules\nset tarnvale.modules=disabledisplay\n"
             "add_list tarnvale.modules.module='app'\nadd_list tarnvale.modules.module='it'\\''s'\n" +
             kBatchTail,
         ""},
        {"creates the section", kWithoutSection, R"j({"diableDisplay":["$(reboot)"]})j",
         kBatchHead + "set tarnvale.modules=disabledisplay\nadd_list tarnvale.modules.module='$(reboot)'\n" +
             kBatchTail,
         ""},
        {"an empty list deletes the section", kWithSection, R"({"diableDisplay":[]})",
         kBatchHead + "delete tarnvale.modules\n" + kBatchTail, ""},
        {"an empty list without a section changes nothing", kWithoutSection, R"({"diableDisplay":[]})", "", ""},
        {"no list", kWithSection, R"({})", "", "invalid params"},
        {"a null list", kWithSection, R"({"diableDisplay":null})", "", "invalid params"},
        {"a list of the wrong type", kWithSection, R"({"diableDisplay":"nas"})", "", "请求解析失败"},
        {"a name with a line break", kWithSection, R"({"diableDisplay":["a\ncommit x"]})", "",
         "value holds a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureTree fx;
        fx.write("/etc/config/tarnvale", c.file);
        FakeExecutor fake;
        // This rule accepts any command and answers with success, so the scripts recorded below
        // are the only evidence of what ran.
        fake.on([](const platform::exec::Command&) { return true; }, {});
        StringReader body(c.body);
        platform::Error err = service::SystemModuleSettingsPost(Context::background(), body);
        EXPECT_EQ(err.message(), c.error);
        // Rejected bodies have an empty script in the table, so this also checks that nothing ran
        // before the error was found.
        EXPECT_EQ(fake.scripts(), c.script.empty() ? std::vector<std::string>{} : std::vector{c.script});
    }
}

TEST(SystemModuleSettingsPost, BatchFailureIsTheError) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/tarnvale", kWithSection);
    FakeExecutor fake;
    fake.on([](const platform::exec::Command&) { return true; }, {"", "", 1});
    // An empty list runs a command only if the section exists, so kWithSection is needed for the
    // failure to occur.
    StringReader body(R"({"diableDisplay":[]})");
    EXPECT_EQ(service::SystemModuleSettingsPost(Context::background(), body).message(), "exit status 1");
}

// Tests run from <build>/tests; the fake uci is built into <build>/fakes/bin.
std::filesystem::path fakeBin() {
    // Going up twice from the running binary, <build>/tests/name leads to <build>, whatever the
    // working directory is.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fakes" / "bin";
}

// The batch run for real by bash against the fake uci in the fixture tree: hostile names
// come back exactly as they were posted.
TEST(SystemModuleSettingsPost, RoundTripsThroughUci) {
    ASSERT_TRUE(std::filesystem::exists(fakeBin() / "uci")) << "build the fake uci first";
    testsupport::FixtureTree fx;
    fx.write("/etc/config/tarnvale", kWithoutSection);
    // Works in two stages: the service writes its script into a fake, then bash runs that script.
    // A failed ASSERT in here leaves only the lambda, not the test.
    auto post = [&](const std::string& json) {
        std::string script;
        {
            // The fake must be gone before the real run below, or it would catch that command too.
            FakeExecutor fake;
            fake.on([](const platform::exec::Command&) { return true; }, {});
            StringReader body(json);
            ASSERT_FALSE(service::SystemModuleSettingsPost(Context::background(), body));
            auto scripts = fake.scripts();
            if (scripts.empty()) return;
            script = scripts.front();
        }
        // The fake uci's directory comes first in PATH so that it is found before an installed
        // one.
        auto cmd = platform::exec::Command::args(
            {"env", "PATH=" + fakeBin().string() + ":/usr/bin:/bin", "TV_FAKE_ROOT=" + fx.root(), "bash"});
        cmd.input = script;
        auto out = platform::exec::run(Context::background(), cmd);
        ASSERT_FALSE(out.error) << out.error.message() << out.err;
    };
    // The j delimiter is needed because the text holds )" itself, which would end a plain raw
    // string.
    const std::string hostile = R"j(["a b","it's","$(touch x)","a\\b","\"q\""])j";
    post(R"({"diableDisplay":)" + hostile + "}");
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":)" + hostile + "}}");
    post(R"({"diableDisplay":["one"]})");
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":["one"]}})") << "replaced, not appended";
    post(R"({"diableDisplay":[]})");
    EXPECT_EQ(getReply(), R"({"result":{"diableDisplay":[]}})");
    // The reply is the same for a missing section and an empty one, so only the file shows that
    // the section is gone.
    EXPECT_EQ(fx.read("/etc/config/tarnvale").find("modules"), std::string::npos);
}

}  // namespace
