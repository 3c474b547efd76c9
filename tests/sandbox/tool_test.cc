// Router places the machine lacks: tools at absolute paths, top-level folders
// such as /rom, and sensors under /sys, all made inside the sandbox only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/sandbox.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace testsupport {
namespace {

// Writes a shell script into the sandbox's state folder and returns its path, ready to be the
// source of addTool. The temporary stream closes at the end of its statement, so the text is
// written before the mode is set to 0744; without the execute bit it could not be run as a tool.
std::string script(const Sandbox& sb, const std::string& name, const std::string& text) {
    std::string path = sb.state() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return path;
}

TEST(ToolTest, ToolsAndFoldersAppearInsideOnly) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.fixture().write("/etc/init.d/network", "#!/bin/sh\necho network\n", 0755);
    // Paths the machine may or may not have: either way they show the tool inside.
    const std::string tag = fs::path(sb.state()).filename().string();
    // The state folder's name serves as a tag that sets this path apart from the machine's own
    // tools, so finding it outside afterwards would mean that it leaked.
    const std::string cpuinfo = "/usr/sbin/cpuinfo-" + tag;
    const std::string standIn = Sandbox::fakeDirs().back() + "/stand-in";
    sb.addTool(cpuinfo, script(sb, "cpuinfo", "echo 'CPU: 48.5°C'\n"));
    sb.addTool("/bin/opkg", standIn);
    // The target lies in a folder that the fixture also fills: the script below runs samba and
    // network to show that adding one does not hide the other.
    sb.addTool("/etc/init.d/samba", script(sb, "samba", "echo \"samba $1\"\n"));
    sb.makeDir("/rom");
    // The parent is made as well: ls /overlay lists upper.
    sb.makeDir("/overlay/upper");
    sb.makeDir("/tmp");  // already there: left as it is

    // The loop tries to create or overwrite four paths and prints a wrote line for each success.
    // None may appear in the output, and the shell's own complaints are dropped by 2>/dev/null.
    auto r = sb.shell(cpuinfo + "; /bin/opkg update; /etc/init.d/samba restart; /etc/init.d/network; ls -A /rom; " +
                      "ls /overlay; ls -d /tmp; " + "for p in " + cpuinfo + " /rom/x /usr/sbin/x-" + tag + " /x-" +
                      tag + "; do if : > $p; then echo \"wrote $p\"; fi; done 2>/dev/null; echo end");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CPU: 48.5°C\nsamba restart\nnetwork\nupper\n/tmp\nend\n");
    EXPECT_EQ(sb.calls(), (std::vector<std::vector<std::string>>{{"opkg", "update"}}));
    // Nothing of it reaches the machine.
    for (const std::string& path : {cpuinfo, std::string("/usr/sbin/x-") + tag, "/x-" + tag}) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    // The one trace: the empty mount point of a tool put inside a fixture folder.
    EXPECT_EQ(sb.fixture().read("/etc/init.d/samba"), "");
}

TEST(ToolTest, RefusesThePlacesTheSandboxNeeds) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    const std::string file = script(sb, "tool", "true\n");
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--tool", "/proc/x=" + file},
             {"--tool", "/dev/sda=" + file},
             {"--tool", "usr/sbin/x=" + file},
             {"--tool", "/usr/sbin/x=" + sb.state() + "/missing"},
             {"--mkdir", "/sys/x"},
             {"--mkdir", "/a/../proc"},
             {"--disk", "null:1M"},
             {"--disk", "sdx"},
         }) {
        std::vector<std::string> args = bad;
        // The command to run is true, which would end with status 0, so the 125 expected below can
        // only come from the runner turning the option down.
        args.insert(args.end(), {"--", "true"});
        auto refused = Sandbox::runRunner(args);
        const std::string line = bad[0] + " " + bad[1];
        EXPECT_EQ(refused.status, 125) << line;
        // The message has to name the option at fault. The case /a/../proc shows that a path is
        // judged by where it leads and not by how it begins.
        EXPECT_THAT(refused.err, HasSubstr("sandbox: " + bad[0])) << line;
    }
}

TEST(ToolTest, FixtureSensorsCoverTheMachines) {
    REQUIRE_SANDBOX();
    if (!fs::is_directory("/sys/class/thermal")) GTEST_SKIP() << "this machine's /sys has no thermal class";
    Sandbox sb;
    sb.fixture().write("/sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    sb.fixture().write("/sys/class/thermal/thermal_zone0/temp", "48500\n");
    // This entry lies outside the thermal class and is not carried over: the run goes on without
    // it and says so on standard error.
    sb.fixture().write("/sys/kernel/x", "left out\n");
    auto r = sb.shell(
        "ls /sys/class/thermal; cat /sys/class/thermal/thermal_zone0/temp; "
        "echo 1 > /sys/class/thermal/thermal_zone0/temp || echo read-only; ls /sys/kernel/x");
    // The last command lists /sys/kernel/x, which does not exist inside, and its failure becomes
    // the status of the whole script.
    EXPECT_NE(r.status, 0);
    // The listing holds the fixture's zone alone, whatever zones the machine has, and the failed
    // write shows up as read-only.
    EXPECT_EQ(r.out, "thermal_zone0\n48500\nread-only\n");
    EXPECT_THAT(r.err, HasSubstr("fixture entry /sys/kernel left out"));
    EXPECT_EQ(sb.fixture().read("/sys/class/thermal/thermal_zone0/temp"), "48500\n");
}

}  // namespace
}  // namespace testsupport
