// Namespace access at start-up: switched off by the program's own option, or the bus is made.
#include "service/dhns/dhns_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "service/core/service_backend.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "uci/tree.h"

namespace {

const std::string kProbeStop = "killall startdhns\nip netns exec dhns ip addr flush dev dheth1\n";

TEST(SetupDhns, OptionDecides) {
    struct Case {
        const char* config;  // /etc/config/tarnvale, or none
        bool disabled;
    };
    const Case cases[] = {
        {nullptr, false},
        {"config tarnvale 'main'\n", false},
        {"config tarnvale 'main'\n\toption disable_dhns '0'\n", false},
        {"config tarnvale 'main'\n\toption disable_dhns 'yes'\n", false},
        {"config tarnvale 'main'\n\toption disable_dhns '1'\n", true},
        {"config tarnvale 'other'\n\toption disable_dhns '1'\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(none)");
        testsupport::FixtureTree tree;
        if (c.config) tree.write("/etc/config/tarnvale", c.config);
        (void)uci::LoadConfig("tarnvale", true);
        testsupport::FakeExecutor fake;
        fake.onScript(kProbeStop, {});
        service::ServiceBackend s;
        service::setupDhns(s);
        EXPECT_EQ(s.DhnsDisabled(), c.disabled);
        EXPECT_EQ(s.dhnsServer != nullptr, !c.disabled);
        EXPECT_EQ(fake.scripts(), c.disabled ? std::vector<std::string>{kProbeStop} : std::vector<std::string>{});
    }
}

// Switched off, a running probe is stopped and its lease forgotten before the namespace's
// address is flushed.
TEST(SetupDhns, DisabledStopsTheProbe) {
    struct Case {
        std::string pidFile;
        std::string comm;  // the name of the process it names
        std::vector<std::string> scripts;
    };
    const std::string self = std::to_string(::getpid());
    const Case cases[] = {
        {self + "\n", "udhcpc\n", {"kill " + self, kProbeStop}},
        {"\n" + self, "udhcpc\n", {"kill " + self, kProbeStop}},
        // A number gone to another process: only the file goes.
        {self + "\n", "service_tests\n", {kProbeStop}},
        {"999999999\n", "", {kProbeStop}},  // no such process: only the file goes
        {"abc\n", "", {kProbeStop}},
        {"", "", {kProbeStop}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pidFile + " " + c.comm);
        testsupport::FixtureTree tree;
        tree.write("/etc/config/tarnvale", "config tarnvale 'main'\n\toption disable_dhns '1'\n");
        tree.write("/tmp/run/udhns.pid", c.pidFile);
        if (!c.comm.empty()) tree.write("/proc/" + self + "/comm", c.comm);
        (void)uci::LoadConfig("tarnvale", true);
        testsupport::FakeExecutor fake;
        fake.on([](const platform::exec::Command&) { return true; }, {});
        service::ServiceBackend s;
        s.dhnsEvents.leaseEvent({"10.0.0.5", "10.0.0.1", "255.0.0.0", ""});
        service::setupDhns(s);
        EXPECT_EQ(fake.scripts(), c.scripts);
        bool kept = c.pidFile.empty() || c.pidFile == "abc\n";
        EXPECT_EQ(std::filesystem::exists(tree.path("/tmp/run/udhns.pid")), kept);
        EXPECT_FALSE(s.dhnsEvents.state().lastDhcp);
        EXPECT_FALSE(s.dhnsEvents.state().dhcpChange);
    }
}

}  // namespace
