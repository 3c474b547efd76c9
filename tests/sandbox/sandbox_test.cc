// The sandbox keeps a command away from the machine: its own PID and network
// namespaces, a fixture tree over the router's folders, and no writes that
// reach the machine outside the places shared on purpose.
#include "support/sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/context.h"
#include "platform/exec/exec.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace testsupport {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// What a host folder holds, or "absent".
std::set<std::string> hostListing(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return {"absent"};
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(SandboxTest, CommandIsChildOfItsOwnPidOne) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    // Counted by the shell itself, so no helper process joins the count.
    auto r = sb.shell("echo $PPID; cat /proc/1/comm; n=0; for p in /proc/[0-9]*; do n=$((n + 1)); done; echo $n");
    ASSERT_EQ(r.status, 0) << r.err;
    // PID 1 is the sandbox's own shell; besides it only this command is seen.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1", "bash", "2"}));
}

TEST(SandboxTest, NetworkHasOnlyLoopbackAndItIsUp) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    auto r = sb.shell(
        "ls /sys/class/net; tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' '; "
        "(exec 3<>/dev/tcp/127.0.0.1/9) 2>&1");
    ASSERT_NE(r.status, 0);
    auto out = lines(r.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "lo");
    EXPECT_EQ(out[1], "lo");
    // A refused connection means loopback delivered it; a down link would be unreachable.
    EXPECT_THAT(r.out, HasSubstr("Connection refused"));
}

TEST(SandboxTest, OnlyStandInsAndHarmlessToolsAreReachable) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    auto r = sb.shell(
        "for t in losetup curl apt-get systemctl chroot; do type -P $t || echo \"no $t\"; done; "
        "ls /dev; echo \"$PATH\"");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_GT(out.size(), 5u) << r.out;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 5),
              (std::vector<std::string>{"no losetup", "no curl", "no apt-get", "no systemctl", "no chroot"}));
    // No disks or consoles: only the devices a program needs to run.
    const std::set<std::string> allowed{"null",  "zero",   "full",   "random", "urandom", "tty", "fd",
                                        "stdin", "stdout", "stderr", "pts",    "ptmx",    "shm"};
    for (size_t i = 5; i + 1 < out.size(); ++i) EXPECT_TRUE(allowed.count(out[i])) << out[i];
    std::string path;
    for (const auto& dir : Sandbox::fakeDirs()) {
        if (fs::is_directory(dir)) path += fs::canonical(dir).string() + ":";
    }
    path += (fs::canonical(sb.state()) / "bin").string();
    EXPECT_EQ(out.back(), path);
}

TEST(SandboxTest, FixtureCoversRouterFoldersAndTheMachineStaysUnchanged) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.fixture().write("/etc/config/network", "config interface 'lan'\n");
    sb.fixture().write("/usr/lib/opkg/status", "Package: tarnvale\n");
    sb.fixture().write("/etc/init.d/network", "#!/bin/sh\necho \"network $1\"\n", 0755);
    const std::vector<std::string> watched{"/etc/config", "/etc/init.d", "/usr/lib/opkg", "/tmp/run", "/tmp/.uci"};
    std::vector<std::set<std::string>> before;
    for (const auto& dir : watched) before.push_back(hostListing(dir));

    auto r = sb.shell(
        "cat /etc/config/network /usr/lib/opkg/status; /etc/init.d/network restart; ls /etc/init.d; "
        "ls -A /etc/samba /tmp/run /tmp/.uci /var/run/tarnvale; ls -A /run; "
        "echo \"config wifi-device 'radio0'\" > /etc/config/wireless; rm /usr/lib/opkg/status; "
        "echo 1 > /tmp/run/tarnvale.pid");
    ASSERT_EQ(r.status, 0) << r.err;
    // Router folders the fixture leaves out are there and empty, whatever the machine holds;
    // /run holds nothing else, so no service of the machine is reachable through a socket.
    EXPECT_EQ(r.out,
              "config interface 'lan'\nPackage: tarnvale\nnetwork restart\nnetwork\n"
              "/etc/samba:\n\n/tmp/.uci:\n\n/tmp/run:\n\n/var/run/tarnvale:\ntarnvale\n");
    // Writes to router folders land in the fixture...
    EXPECT_EQ(sb.fixture().read("/etc/config/wireless"), "config wifi-device 'radio0'\n");
    EXPECT_FALSE(fs::exists(sb.fixture().path("/usr/lib/opkg/status")));
    // ...and none reaches the machine's own folders.
    for (size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(hostListing(watched[i]), before[i]) << watched[i];
}

TEST(SandboxTest, WritesReachTheMachineOnlyThroughSharedFolders) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.fixture().write("/etc/shadow", "root:x:0:0:99999:7:::\n");
    const std::string shared = sb.state() + "/shared-probe";
    struct Case {
        std::string path;
        bool writableInside;
        bool seenOutside;
    };
    // Names unique to this run, so a leftover from a broken run cannot hide a fault.
    const std::string tag = "probe-" + fs::path(sb.state()).filename().string();
    const std::vector<Case> cases{
        {"/etc/" + tag, true, false},   // throw-away layer
        {"/tmp/" + tag, true, false},   // throw-away layer
        {"/var/" + tag, true, false},   // throw-away layer
        {"/root/" + tag, true, false},  // throw-away layer
        {"/usr/" + tag, false, false},  // read-only
        {"/opt/" + tag, false, false},  // read-only
        {shared, true, true},           // the state folder is shared
    };
    std::string script;
    for (const auto& c : cases) script += "if : > '" + c.path + "'; then echo y; else echo n; fi 2>/dev/null; ";
    // Opening a setting for writing and writing nothing changes nothing, even where it is allowed.
    script += "for s in kernel/panic net/ipv4/ip_forward; do : > /proc/sys/$s && echo y || echo n; done 2>/dev/null; ";
    script += "echo changed > /etc/shadow && cat /etc/shadow";
    auto r = sb.shell(script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), cases.size() + 3) << r.out;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(out[i], cases[i].writableInside ? "y" : "n") << cases[i].path;
        EXPECT_EQ(fs::exists(cases[i].path), cases[i].seenOutside) << cases[i].path;
    }
    // Kernel settings are the machine's, except the network ones of the sandbox's namespace.
    EXPECT_EQ(out[cases.size()], "n");
    EXPECT_EQ(out[cases.size() + 1], "y");
    // A fixture file outside the router folders covers the machine's own.
    EXPECT_EQ(out.back(), "changed");
    EXPECT_EQ(sb.fixture().read("/etc/shadow"), "changed\n");
}

TEST(SandboxTest, TmpfsOptionGivesASmallDiskThatStaysInside) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    const std::string disk = "/tmp/small-disk-" + fs::path(sb.state()).filename().string();
    auto runner = [&](std::vector<std::string> options, const std::string& script, const std::string& arg = {}) {
        std::vector<std::string> argv{"bash", Sandbox::runnerPath()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--", "bash", "-c", script, arg});
        auto out = platform::exec::run(platform::Context::background(), platform::exec::Command::args(argv));
        auto* exit = out.error.as<platform::exec::ExitError>();
        return std::pair{out.error ? (exit ? exit->status() : -1) : 0, out.out + out.err};
    };
    // 64 KiB hold 16 pages: a 100,000-byte file does not fit, a second disk is its own.
    const std::string script =
        "head -c 100000 /dev/zero > $0/f; echo \"status=$?\"; wc -c < $0/f; "
        "head -c 4096 /dev/zero > $0-2/g && echo fits";
    auto [status, out] = runner({"--tmpfs", disk + ":64k", "--tmpfs", disk + "-2:8k"}, script, disk);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("No space left on device"));
    EXPECT_THAT(out, HasSubstr("status=1\n65536\nfits\n"));
    EXPECT_FALSE(fs::exists(disk));
    EXPECT_FALSE(fs::exists(disk + "-2"));

    for (const std::string& bad : std::vector<std::string>{"/usr/x:8k", disk, disk + ":lots", "/tmp/../usr/x:8k"}) {
        auto [refused, text] = runner({"--tmpfs", bad}, "true");
        EXPECT_EQ(refused, 125) << bad;
        EXPECT_THAT(text, HasSubstr("--tmpfs wants")) << bad;
    }
}

TEST(SandboxTest, RunnerSaysWhenItCannotBuildAndLeavesNoTemporaryFolder) {
    REQUIRE_SANDBOX();
    Sandbox scratch;  // only for its folder, which stands in for TMPDIR
    const std::string tmp = scratch.state() + "/tmp";
    fs::create_directories(tmp);
    struct Case {
        std::string name;
        std::vector<std::string> argv;
        int status;
        std::string err;
    };
    // A chroot whose folder is not a mount point, as a plain `chroot DIR` makes: the machine's
    // folders bound into a folder on a tmpfs, all in a mount namespace that ends with the case.
    const std::string chroot = scratch.state() + "/chroot";
    fs::create_directories(chroot);
    const std::string inChroot =
        "set -e; mount -t tmpfs tv-chroot \"$1\"; r=$1/root; mkdir \"$r\" \"$r/tmp\"; "
        "for e in /bin /sbin /lib /lib32 /lib64 /libx32 /usr /etc /proc; do "
        "  if [[ -L $e ]]; then cp -P \"$e\" \"$r$e\"; "
        "  elif [[ -d $e ]]; then mkdir \"$r$e\"; mount --rbind \"$e\" \"$r$e\"; fi; "
        "done; "
        // The runner's own folders, where the ones above do not hold them already.
        "t=$(realpath \"${2%/*}/..\"); [[ -d $r$t ]] || { mkdir -p \"$r$t\"; mount --bind \"$t\" \"$r$t\"; }; "
        "exec chroot \"$r\" bash \"$t/sandbox/run\" -- true";
    const std::vector<Case> cases{
        {"/ is not a mount point",
         {"unshare", "--mount", "--propagation", "private", "bash", "-c", inChroot, "bash", chroot,
          Sandbox::runnerPath()},
         125,
         "sandbox: / is not a mount point (a chroot?)"},
        {"no temporary folder can be made",
         {"env", "TMPDIR=/proc", "bash", Sandbox::runnerPath(), "--", "true"},
         125,
         "sandbox: cannot make a temporary folder"},
        {"a mount fails inside",
         {"env", "TMPDIR=" + tmp, "bash", Sandbox::runnerPath(), "--tmpfs", "/etc/passwd:8k", "--", "true"},
         125,
         "sandbox: cannot be built: "},
        {"the command's own status",
         {"env", "TMPDIR=" + tmp, "bash", Sandbox::runnerPath(), "--", "sh", "-c", "exit 3"},
         3,
         ""},
        {"a signal", {"env", "TMPDIR=" + tmp, "bash", Sandbox::runnerPath(), "--", "sh", "-c", "kill -9 $$"}, 137, ""},
        // The runner alone asked to stop: the command goes with the sandbox, at once.
        {"stopped",
         {"env", "TMPDIR=" + tmp, "timeout", "--foreground", "-s", "TERM", "2", "bash", Sandbox::runnerPath(), "--",
          "sleep", "240"},
         124,
         ""},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto out = platform::exec::run(platform::Context::background(), platform::exec::Command::args(c.argv));
        auto* exit = out.error.as<platform::exec::ExitError>();
        ASSERT_TRUE(exit) << c.name << ": " << out.err;
        EXPECT_EQ(exit->status(), c.status) << c.name << ": " << out.err;
        if (!c.err.empty()) {
            EXPECT_THAT(out.err, HasSubstr(c.err)) << c.name;
        }
        // Building a sandbox takes seconds, and tens of them on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << c.name;
        EXPECT_TRUE(fs::is_empty(tmp)) << c.name;
    }
}

}  // namespace
}  // namespace testsupport
