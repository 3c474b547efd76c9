// Hostile request values against the real bash and the fake `uci`, in the sandbox: each
// credential reaches the committed configuration as exactly one intact value or is
// refused; an address or server that is no IPv4 address is refused with nothing staged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "guide_router.h"
#include "platform/exec/exec.h"
#include "service/guide/guide_client_mode.h"
#include "service/guide/guide_dns.h"
#include "service/guide/guide_gateway_router.h"
#include "service/guide/guide_pppoe.h"
#include "support/background.h"
#include "support/sandbox.h"
#include "uci/tree.h"

namespace {

using namespace guidetest;

// Set for the process inside the sandbox; the inner test skips itself when it is absent, so it
// cannot touch the real system.
constexpr const char* kInside = "TV_GUIDE_HOSTILE_INSIDE";
// This file appears if a value is run as a command. The values below spell out the same path, so
// both have to change together.
constexpr const char* kMark = "/tmp/guide-hostile-ran";

// Each would run `touch` if it escaped its word.
const char* kHostile[] = {
    "it's",
    "say \"hi\"",
    "$(touch /tmp/guide-hostile-ran)",
    "`touch /tmp/guide-hostile-ran`",
    "a;touch /tmp/guide-hostile-ran",
    "-x",
    "two words",
    " lead",
    "line\nfeed",
};

// Encodes a value as a JSON string, so quotes and line feeds reach the handler as they are and do
// not break the request.
std::string json(std::string_view text) { return *platform::json::marshal(std::string(text)); }

// Lists what is staged but not committed. A failing command returns its message, so a comparison
// with the empty string cannot pass by accident.
std::string uciChanges() {
    auto out = platform::exec::run(kBg, platform::exec::Command::args({"uci", "changes"}));
    return out.error ? "uci changes failed: " + out.error.message() : out.out;
}

// Loads the configuration before reading, since the handler changes it through the uci command. A
// missing option gives "(none)", which differs from an empty value.
std::string committed(const char* option) {
    (void)uci::LoadConfig("network", true);
    return uci::GetLast("network", "wan", option).value_or("(none)");
}

// Prepares the sandbox's files and then starts this same test program inside it, where the
// disabled test does the work.
TEST(GuideHostileValues, ReachUciIntactOrAreRefused) {
    if (!testsupport::Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
    testsupport::Sandbox sandbox;
    auto& tree = sandbox.fixture();
    tree.write("/etc/config/network", guidetest::kNetwork);
    tree.write("/etc/config/dhcp", guidetest::kDhcp);
    tree.write("/etc/config/firewall", guidetest::kFirewall);
    // The fake ubus answers from these files: the dump puts the default route on wan, and wan's
    // status says dhcp.
    tree.write("/etc/fake-ubus/service/event.json", "{}");
    tree.write(
        "/etc/fake-ubus/network.interface/dump.json",
        R"({"interface":[{"interface":"wan","proto":"dhcp","ipv4-address":[{"address":"198.51.100.7","mask":24}],)"
        R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"198.51.100.1"}]}]})");
    tree.write("/etc/fake-ubus/network.interface.wan/status.json", R"({"proto":"dhcp"})");
    sandbox.setEnv(kInside, "1");
    // The path of the running test binary, resolved here, before the sandbox starts it.
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The DISABLED_ prefix keeps the inner test out of normal runs, so it needs the flag as well
    // as the filter.
    auto r =
        sandbox.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=GuideHostileValues.DISABLED_Inside"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Exit status 0 is not enough: a skipped test, or a filter that matches nothing, also exits
    // with 0 but reports 0 passed tests.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
}

// Runs only inside the sandbox, started by the test above.
TEST(GuideHostileValues, DISABLED_Inside) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    // Left open so that a case can repeat staticDnsIp or gateway with the hostile value; the later
    // key wins.
    const std::string gatewayRouter =
        R"({"staticLanIp":"192.168.1.2","subnetMask":"255.255.255.0","gateway":"192.168.1.1","staticDnsIp":"192.168.1.1",)";
    for (const char* value : kHostile) {
        SCOPED_TRACE(json(value));
        // A line feed is the one thing in the list that a credential may not hold, so the expected
        // reply depends on it.
        bool lineFeed = std::string_view(value).find('\n') != std::string_view::npos;
        {
            // The password is the account plus "pw", so two swapped or mixed-up options would
            // show.
            Body body(R"({"account":)" + json(value) + R"(,"password":)" + json(std::string(value) + "pw") + "}");
            auto got = reply(service::GuidePostPPPOE(kBg, body));
            if (lineFeed) {
                EXPECT_EQ(got, "error: account or password holds a line break or a NUL byte");
            } else {
                EXPECT_EQ(got, "ok");
                // Compared in full, so a lost leading blank, a stripped quote or a value cut at a
                // blank fails here.
                EXPECT_EQ(committed("username"), value);
                EXPECT_EQ(committed("password"), std::string(value) + "pw");
            }
            // Holds for both outcomes: an accepted request has committed all it staged, and a
            // refused one has staged nothing.
            EXPECT_EQ(uciChanges(), "");
        }
        // The hostile server follows a valid one, so a single bad entry has to refuse the whole
        // list.
        const std::string refusals[][2] = {
            {R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0","gateway":)" + json(value) +
                 R"(,"dnsProto":"manual","manualDnsIp":["192.0.2.53"]})",
             "error: not a valid gateway"},
            {R"({"wanProto":"dhcp","dnsProto":"manual","manualDnsIp":["192.0.2.53",)" + json(value) + "]}",
             "error: not a valid DNS server"},
        };
        for (const auto& [request, want] : refusals) {
            Body body(request);
            auto got = service::GuidePostDhcpClient(kBg, body);
            // An accepted request yields "accepted", which no expected error equals, so it fails
            // with a readable text.
            EXPECT_EQ(got ? "accepted" : "error: " + got.error().message(), want);
        }
        Body dns(R"({"dnsProto":"manual","manualDnsIp":[)" + json(value) + "]}");
        EXPECT_EQ(reply(service::GuidePostDnsConfig(kBg, dns)), "error: not a valid DNS server");
        // Just the repeated field is bad; the rest of the request is valid, so the error can come
        // from that field alone.
        Body gateway(gatewayRouter + R"("staticDnsIp":)" + json(value) + "}");
        EXPECT_EQ(reply(service::GuidePostGatewayRouter(kBg, gateway)), "error: not a valid DNS server");
        Body upstream(gatewayRouter + R"("gateway":)" + json(value) + "}");
        EXPECT_EQ(reply(service::GuidePostGatewayRouter(kBg, upstream)), "error: not a valid gateway");
        EXPECT_EQ(uciChanges(), "") << "a refusal stages nothing";
    }
    // Checked once after the loop, so it covers each value in each handler called above.
    EXPECT_FALSE(std::filesystem::exists(kMark)) << "a value ran as shell text";
}

}  // namespace
