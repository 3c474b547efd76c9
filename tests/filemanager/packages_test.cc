/*
 * Checks how the package routes turn a form into a package manager command and its outcome into a
 * reply. A request without a name, or for a file that is not there, is refused with 400 or 404
 * before a command runs. Once a command is tried the status is 200, and the JSON body alone tells
 * success from failure, even when the manager cannot be started. The first two tests script the
 * outcomes with a fake executor; the last two start real processes inside a sandbox.
 */
#include "filemanager/packages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "sandboxed.h"
#include "support/fake_executor.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testing::expectReply;
using testing::postForm;
using testing::Workspace;
using testsupport::FakeExecutor;

using PackageRoute = Reply (*)(const Options&, const platform::form::Form&);

TEST(Packages, RunsTheManagerWithItsArgumentsAndRepliesWithItsOutcome) {
    Workspace ws;
    ws.write("pkgs/tool.ipk", "ipk");
    ws.write("pkgs/-rf.apk", "apk");
    FakeExecutor fake;
    std::string ipk = ws.path("pkgs/tool.ipk");
    // Rules match the whole argument list, so they also check how the route joins dir and name:
    // "/pkgs/../pkgs" and "-rf.apk" must come out as this one absolute path.
    std::string apk = ws.path("pkgs/-rf.apk");
    // Installs call the manager by a fixed path, while the updates use a bare name that is looked
    // up in PATH.
    fake.onArgs({"/bin/opkg", "install", "--force-downgrade", ipk}, {"Installing tool\n", "", 0});
    fake.onArgs({"/usr/bin/apk", "add", "--allow-untrusted", apk}, {"ERROR: untrusted \xff key\n", "", 1});
    fake.onArgs({"opkg", "update"}, {"Updated list\n", "", 0});
    fake.onArgs({"apk", "update"}, {"", "", 99});
    struct Case {
        const char* what;
        PackageRoute route;
        testing::Pairs values;
        const char* body;
    };
    const Case cases[] = {
        {"ipk installed",
         handleInstallIpk,
         {{"dir", "pkgs"}, {"name", "tool.ipk"}},
         R"({"error":"","log":"Installing tool\n","success":true})"},
        // The path is absolute, so a name like "-rf.apk" is never an option.
        {"apk refused",
         handleInstallApk,
         {{"dir", "/pkgs/../pkgs"}, {"name", "-rf.apk"}},
         R"({"error":"exit status 1","log":"ERROR: untrusted \ufffd key\n","success":false})"},
        {"opkg update, values ignored",
         handleOpkgUpdate,
         {{"dir", "pkgs"}, {"name", "x"}},
         R"({"error":"","log":"Updated list\n","success":true})"},
        {"apk update failed", handleApkUpdate, {}, R"({"error":"exit status 99","log":"","success":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply = c.route(ws.opts, postForm(c.values));
        expectReply(reply, 200, std::string(c.body) + "\n");
        EXPECT_EQ(reply.headers().at(0).second, "application/json");
    }
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& call : calls) {
        // Both output streams have to share one text, as the reply has a single log field.
        EXPECT_TRUE(call.mergeOutput) << call.argv[0];
        EXPECT_EQ(call.input, "") << call.argv[0];  // standard input from the null device
    }
}

TEST(Packages, RefusalsRunNothing) {
    Workspace ws;
    ws.mkdir("pkgs/dir.ipk");
    // The link itself exists but its target does not; the 404 expected for it shows that the
    // route's check follows links.
    ASSERT_EQ(::symlink("nowhere.ipk", ws.path("pkgs/dangling.ipk").c_str()), 0);
    FakeExecutor fake;  // no rules: any command fails the test
    struct Case {
        PackageRoute route;
        testing::Pairs values;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {handleInstallIpk, {{"dir", "pkgs"}}, 400, "No ipk filename\n"},
        {handleInstallApk, {{"dir", "pkgs"}}, 400, "No apk filename\n"},
        {handleInstallIpk, {{"dir", "pkgs"}, {"name", "missing.ipk"}}, 404, "File not found\n"},
        {handleInstallApk, {{"dir", "pkgs"}, {"name", "dangling.ipk"}}, 404, "File not found\n"},
        {handleInstallIpk, {{"dir", "pkgs"}, {"name", std::string("a\0b", 3)}}, 404, "File not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        expectReply(c.route(ws.opts, postForm(c.values)), c.status, c.body);
    }
    // Has to come before the catch-all rule below, since the request after it does run a command.
    EXPECT_TRUE(fake.calls().empty());
    // The kind of entry is the manager's business: a directory is handed over.
    fake.on([](const auto&) { return true; }, {});
    expectReply(handleInstallIpk(ws.opts, postForm({{"dir", "pkgs"}, {"name", "dir.ipk"}})), 200,
                "{\"error\":\"\",\"log\":\"\",\"success\":true}\n");
}

// The real executor against the stand-ins, and with no package manager at all.
TEST(Packages, RealManagersAndMissingOnes) {
    std::string standIn = testsupport::Sandbox::fakeDirs().back() + "/opkg";
    // A false result ends the test at this point, before the environment of the process is
    // changed.
    if (!testing::inSandbox({"--tool", "/bin/opkg=" + standIn, "--tool", "/usr/bin/apk=" + standIn})) return;
    Workspace ws;
    ws.write("p.ipk", "x");
    std::string log = ws.tree.path("/calls.log");
    std::string out = ws.tree.path("/out.txt");
    ws.tree.write("/out.txt", "Configuring p.\n");
    ::setenv("TV_FAKE_LOG", log.c_str(), 1);
    ::setenv("TV_FAKE_OUT_OPKG", out.c_str(), 1);
    ::setenv("TV_FAKE_STATUS_APK", "2", 1);
    expectReply(handleInstallIpk(ws.opts, postForm({{"name", "p.ipk"}})), 200,
                R"({"error":"","log":"Configuring p.\n","success":true})"
                "\n");
    // The .ipk name reaches apk as it is: the route does not go by the extension.
    expectReply(handleInstallApk(ws.opts, postForm({{"name", "p.ipk"}})), 200,
                R"({"error":"exit status 2","log":"","success":false})"
                "\n");
    expectReply(handleOpkgUpdate(ws.opts, postForm({})), 200,
                R"({"error":"","log":"Configuring p.\n","success":true})"
                "\n");
    std::ifstream in(log);
    std::string calls((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(calls, fmt::format("opkg install --force-downgrade {0}\napk add --allow-untrusted {0}\nopkg update\n",
                                 ws.path("p.ipk")));

    // No manager on the search path: the start failure, an empty log, still 200.
    std::string empty = ws.tree.path("/empty-bin");
    // PATH changes for the whole process, so this part has to come last: the opkg update above is
    // found through the old value.
    std::filesystem::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);
    expectReply(handleOpkgUpdate(ws.opts, postForm({})), 200,
                R"({"error":"exec: \"opkg\": executable file not found in $PATH","log":"","success":false})"
                "\n");
    expectReply(handleApkUpdate(ws.opts, postForm({})), 200,
                R"({"error":"exec: \"apk\": executable file not found in $PATH","log":"","success":false})"
                "\n");
}

TEST(Packages, AbsentManagerAtItsFixedPath) {
    if (!testing::inSandbox()) return;
    Workspace ws;
    ws.write("p.ipk", "x");
    // With a manager present the route would really run it, so the test stops here unless the path
    // is empty.
    ASSERT_NE(::access("/bin/opkg", F_OK), 0);
    // A name with a slash is not searched for in PATH, so the failure comes from starting the
    // program: the text says "fork/exec" where a failed lookup says "not found in $PATH".
    expectReply(handleInstallIpk(ws.opts, postForm({{"name", "p.ipk"}})), 200,
                R"({"error":"fork/exec /bin/opkg: no such file or directory","log":"","success":false})"
                "\n");
}

}  // namespace
}  // namespace filemanager
