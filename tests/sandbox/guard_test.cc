// The guard refuses to start anything while a dangerous tool would resolve,
// through PATH, to something other than a stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>
#include <fstream>

#include "platform/context.h"
#include "platform/exec/exec.h"
#include "support/sandbox.h"
#include "utils/trim.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace testsupport {
namespace {

// The guard script is found beside the runner, in the same folder.
std::string guardPath() { return fs::path(Sandbox::runnerPath()).parent_path() / "guard"; }
std::string scripts() { return Sandbox::fakeDirs().back(); }

// A folder holding one executable `name`: a script that would say it ran.
std::string folderWith(const std::string& base, const std::string& name) {
    // One folder per tool, so putting it on PATH exposes that name and no other.
    fs::path dir = fs::path(base) / ("with-" + name);
    fs::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the script is complete before
    // anything can run it.
    std::ofstream(dir / name) << "#!/bin/sh\necho real " << name << "\n";
    // Sets the mode to 0700; without the execute bit a PATH search would pass the file over.
    fs::permissions(dir / name, fs::perms::owner_all);
    return dir;
}

TEST(GuardTest, RefusesWhenADangerousToolResolvesOutsideTheStandIns) {
    Sandbox scratch;  // only for its temporary folder
    const std::string evil = folderWith(scratch.state(), "reboot");
    const std::string linked = fs::path(scratch.state()) / "linked";
    fs::create_directories(linked);
    fs::create_symlink("/bin/true", fs::path(linked) / "ip");

    struct Case {
        std::string name;
        std::string fakes;    // the guard's stand-in folders
        std::string path;     // PATH it checks
        std::string refusal;  // empty: the command runs
    };
    const std::vector<Case> cases{
        {"stand-ins only", scripts(), scripts(), ""},
        {"a folder before the stand-ins", scripts(), evil + ":" + scripts(),
         "reboot resolves to " + evil + "/reboot, outside the stand-in folders"},
        {"a stand-in folder linking to the real tool", linked + ":" + scripts(), linked + ":" + scripts(),
         "ip resolves to " + linked + "/ip -> /usr/bin/true"},
        {"no stand-ins at all", scripts(), evil, "wifi: no stand-in in PATH"},
    };
    for (const auto& c : cases) {
        // env swaps PATH for the guard alone. Bash and echo are given by absolute path because the
        // last case's PATH holds nothing but the reboot script.
        auto out = platform::exec::run(platform::Context::background(),
                                       platform::exec::Command::args({"env", "PATH=" + c.path, "/bin/bash", guardPath(),
                                                                      c.fakes, "/bin/echo", "ran"}));
        if (c.refusal.empty()) {
            EXPECT_FALSE(out.error) << c.name << ": " << out.err;
            EXPECT_EQ(out.out, "ran\n") << c.name;
            continue;
        }
        auto* exit = out.error.as<platform::exec::ExitError>();
        // The pointer is null when the error is not an exit status; stopping here keeps the next
        // line from dereferencing it.
        ASSERT_TRUE(exit) << c.name;
        EXPECT_EQ(exit->status(), 125) << c.name;
        // Echo would have printed "ran", so empty output shows the command was never started.
        EXPECT_EQ(out.out, "") << c.name;
        EXPECT_THAT(out.err, HasSubstr("sandbox guard: refusing to run /bin/echo")) << c.name;
        EXPECT_THAT(out.err, HasSubstr(c.refusal)) << c.name;
    }
}

TEST(GuardTest, EachMaskedToolIsRefusedOutsideItsStandIn) {
    Sandbox scratch;  // only for its temporary folder
    for (const char* tool : {"service", "killall", "udhcpc", "dnsmasq", "block", "useradd", "smbpasswd", "opkg", "apk",
                             "mount", "umount"}) {
        const std::string real = folderWith(scratch.state(), tool);
        auto out = platform::exec::run(platform::Context::background(),
                                       platform::exec::Command::args({"env", "PATH=" + real + ":" + scripts(),
                                                                      "/bin/bash", guardPath(), scripts(), "true"}));
        auto* exit = out.error.as<platform::exec::ExitError>();
        ASSERT_TRUE(exit) << tool;
        EXPECT_EQ(exit->status(), 125) << tool;
        EXPECT_THAT(out.err, HasSubstr(std::string(tool) + " resolves to " + real + "/" + tool)) << tool;
    }
}

TEST(GuardTest, TripsInsideTheSandbox) {
    if (!Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
    Sandbox sb;
    sb.addPath(folderWith(sb.state(), "reboot"));
    auto r = sb.shell("echo ran; reboot");
    EXPECT_EQ(r.status, 125);
    // The script echoes before it reaches reboot, so empty output means the guard stopped the
    // whole script, not just the dangerous call.
    EXPECT_EQ(r.out, "");
    // The message carries the resolved path, so the expected one is made canonical too, in case
    // the state folder is reached through a link.
    EXPECT_THAT(r.err, HasSubstr("reboot resolves to " + fs::canonical(sb.state()).string() + "/with-reboot/reboot"));
    EXPECT_TRUE(sb.calls().empty());
}

// The machine's ip, udhcpc and dnsmasq run inside only when the sandbox is asked for them:
// reached through PATH otherwise, the guard refuses; asked for, they work on the sandbox's own
// network, and the machine's stays as it was.
TEST(GuardTest, RealNetworkToolsOnlyWhenAskedFor) {
    if (!Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
    const char* tools[] = {"ip", "udhcpc", "dnsmasq"};
    for (const char* tool : tools) {
        // A fresh sandbox for each tool keeps an earlier tool's folder off PATH, so the refusal
        // can be pinned on this one.
        Sandbox sb;
        auto real = platform::exec::run(platform::Context::background(),
                                        platform::exec::Command::args({"bash", "-c", std::string("type -P ") + tool}));
        // type -P fails when PATH has no such file. The skip returns from the whole test, so one
        // missing tool also leaves out the real-network half below.
        if (real.error) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        std::string dir = fs::path(sb.state()) / "machine";
        fs::create_directories(dir);
        // type -P ends its answer with a newline, which would otherwise become part of the link's
        // target. Linking the single tool avoids exposing the rest of the folder it lives in.
        fs::create_symlink(std::string(utils::trimSpace(real.out)), fs::path(dir) / tool);
        sb.addPath(dir);
        auto r = sb.shell("echo ran");
        EXPECT_EQ(r.status, 125) << tool;
        EXPECT_EQ(r.out, "") << tool;
        EXPECT_THAT(r.err, HasSubstr(std::string(tool) + " resolves to ")) << tool;
    }

    Sandbox sb;
    sb.useRealNetwork();
    // Each line prints one field as proof that the real tool worked: the new bridge's name, the
    // lone loopback of a new namespace, and the names udhcpc and dnsmasq give themselves.
    auto r = sb.shell(
        "ip link add tvguard0 type bridge && ip -o link show tvguard0 | cut -d' ' -f2\n"
        "ip netns add tvguard && ip netns exec tvguard ip -o link | cut -d' ' -f2\n"
        "udhcpc --help 2>&1 | head -1 | cut -d' ' -f1\n"
        "dnsmasq --version | head -1 | cut -d' ' -f1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "tvguard0:\nlo:\nBusyBox\nDnsmasq\n");
    EXPECT_TRUE(sb.calls().empty());
    // This asks from the test's own process, outside the sandbox; 0 means no interface has that
    // name.
    EXPECT_EQ(::if_nametoindex("tvguard0"), 0u) << "the machine's network was changed";
    // ip netns add leaves a file under /run/netns, which must not show up on the machine.
    EXPECT_FALSE(fs::exists("/run/netns/tvguard"));
}

}  // namespace
}  // namespace testsupport
