/*
 * Tests the network status reply, which merges the ubus dump of the default route's interface with
 * the DNS settings in the network configuration. The first tests pass no online checker and
 * compare complete JSON. The later ones hand in a real checker with a fixed clock and a fake
 * probe, let its background check finish, and then look at the reported state and at the script
 * that records the finished set-up.
 */
#include "service/network/network_status.h"

#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"
#include "support/ubus_calls.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

using testsupport::kInterfaceDump;

// A dump whose "wan" holds an IPv4 default route.
std::string wanDump(std::string_view proto) {
    // The uptime is 3600 + 60 + 1 seconds, which the reply prints as "1h 1m 1s ". wan6 shares the
    // device eth1 and supplies the reply's IPv6 address.
    return fmt::format(R"({{"interface":[{{"interface":"wan","device":"eth1","proto":"{}","uptime":3661,
        "dns-server":["192.0.2.53","192.0.2.54"],"ipv4-address":[{{"address":"192.0.2.10","mask":24}}],
        "route":[{{"target":"0.0.0.0","mask":0,"nexthop":"192.0.2.1"}}]}},
        {{"interface":"wan6","device":"eth1","proto":"dhcpv6","ipv6-address":[{{"address":"2001:db8::5","mask":64}}],
        "route":[{{"target":"::","mask":0,"nexthop":"fe80::1"}}]}}]}})",
                       proto);
}

using testsupport::reply;

TEST(NetworkStatus, Replies) {
    // The %s takes the DNS keys, which differ by case. They sit between defaultInterface and
    // gateway because the expected JSON has its keys in alphabetical order.
    const std::string kWan =
        R"("defaultInterface":"wan",%s"gateway":"192.0.2.1","ipv4addr":"192.0.2.10","ipv4mask":24,"ipv6addr":"2001:db8::5",)";
    struct Case {
        const char* name;
        std::string dump;
        std::string network;  // /etc/config/network
        std::string want;
    };
    auto wan = [&](std::string_view dns, std::string_view proto) {
        std::string head = kWan;
        head.replace(head.find("%s"), 2, dns);
        // head goes in as an argument, so fmt does not interpret its text; the doubled braces
        // around it become the braces of the reply.
        return fmt::format(R"({{"result":{{{}"proto":"{}","uptime":"1h 1m 1s ","uptimeStamp":3661}}}})", head, proto);
    };
    // With static, or with peerdns 0, the list comes from the configuration and is "manual", even
    // though the dump also offers servers; without a dns option it is null. Otherwise the dump's
    // servers are used as "auto". With only an IPv6 default route, the IPv4 fields, proto and
    // uptime are left out, although wan6 reports an uptime of 50.
    const Case cases[] = {
        {"static with its own DNS list", wanDump("static"),
         "config interface 'wan'\n\toption proto 'static'\n\tlist dns '9.9.9.9'\n\tlist dns '1.1.1.1'\n",
         wan(R"("dnsList":["9.9.9.9","1.1.1.1"],"dnsProto":"manual",)", "static")},
        {"static without a DNS option", wanDump("static"), "config interface 'wan'\n\toption proto 'static'\n",
         wan(R"("dnsList":null,"dnsProto":"manual",)", "static")},
        {"dhcp takes the servers it was given", wanDump("dhcp"), "config interface 'wan'\n\toption proto 'dhcp'\n",
         wan(R"("dnsList":["192.0.2.53","192.0.2.54"],"dnsProto":"auto",)", "dhcp")},
        {"dhcp with peerdns 0 uses its own list", wanDump("dhcp"),
         "config interface 'wan'\n\toption proto 'dhcp'\n\toption peerdns '0'\n\tlist dns '9.9.9.9'\n\tlist dns "
         "'1.1.1.1'\n",
         wan(R"("dnsList":["9.9.9.9","1.1.1.1"],"dnsProto":"manual",)", "dhcp")},
        {"default route only over IPv6",
         R"({"interface":[{"interface":"wan6","device":"eth1","proto":"dhcpv6","uptime":50,
             "ipv6-address":[{"address":"2001:db8::5","mask":64}],"route":[{"target":"::","mask":0,"nexthop":"fe80::1"}]}]})",
         "config interface 'wan'\n\toption proto 'dhcp'\n",
         R"({"result":{"defaultInterface":"wan","dnsList":null,"dnsProto":"auto","ipv6addr":"2001:db8::5"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        tree.write("/etc/config/network", c.network);
        FakeExecutor fake;
        fake.onArgs(kInterfaceDump, Reply{c.dump});
        // Without a checker the reply carries no networkInfo, and false asks for no set-up mark.
        EXPECT_EQ(reply(service::NetworkStatus(platform::Context::background(), nullptr, false)), c.want);
    }
}

TEST(NetworkStatus, DumpFailureIsTheError) {
    FixtureTree tree;
    FakeExecutor fake;
    fake.onArgs(kInterfaceDump, Reply{.status = 4});
    EXPECT_EQ(reply(service::NetworkStatus(platform::Context::background(), nullptr, false)),
              "error: 获取当前联网接口失败");
}

// The checker's answer becomes networkInfo; with the set-up mark, a router that is
// online records the set-up as finished, once.
TEST(NetworkStatus, SetupMarkFollowsTheCheckerStatus) {
    const std::string kMarkScript = "uci -q set tarnvale.main.setup=1\nuci commit tarnvale\n";
    struct Case {
        service::NetworkOnlineStatus status;
        const char* setup;  // tarnvale.main.setup before the call
        const char* info;
        bool marks;
    };
    // dnsFailed and softSourceFailed already count as online, so they write the mark too; only
    // netDetecting and netFailed hold it back. An empty setup value means unfinished, and "1"
    // prevents a second write.
    const Case cases[] = {
        {service::netDetecting, "0", "netDetecting", false}, {service::netFailed, "0", "netFailed", false},
        {service::dnsFailed, "0", "dnsFailed", true},        {service::softSourceFailed, "", "softSourceFailed", true},
        {service::netSuccess, "0", "netSuccess", true},      {service::netSuccess, "1", "netSuccess", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.info) + " with setup '" + c.setup + "'");
        FixtureTree tree;
        tree.write("/etc/config/network", "config interface 'wan'\n\toption proto 'dhcp'\n");
        tree.write("/etc/config/tarnvale", fmt::format("config tarnvale 'main'\n\toption setup '{}'\n", c.setup));
        FakeExecutor fake;
        fake.onArgs(kInterfaceDump, Reply{wanDump("dhcp")}).onScript(kMarkScript, Reply{});
        // The clock stands still, so no time passes between the first check and the status call.
        // The checker's lambdas refer to now and c, so both must be declared before it and outlive
        // it.
        const auto now = platform::SteadyClock::time_point{};
        service::NetworkOnlineChecker checker([&] { return now; },
                                              [&](const platform::Context&, const std::string&) { return c.status; });
        // The netDetecting case leaves the checker without a finished answer, which is the state a
        // first call meets.
        if (c.status != service::netDetecting) {
            // These values repeat the address, gateway and DNS servers of wanDump, so the status
            // call below asks about the same connection.
            checker.GetStatus("192.0.2.10", "192.0.2.1", {"192.0.2.53", "192.0.2.54"});
            // The check runs in the background; without this wait the status call could still see
            // netDetecting.
            checker.waitForCheck();
        }
        auto r = service::NetworkStatus(platform::Context::background(), &checker, true);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->Result->NetworkInfo, c.info);
        // The status call may have started a check of its own, so let it end before the scripts
        // are counted.
        checker.waitForCheck();
        auto scripts = fake.scripts();
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(), kMarkScript), c.marks ? 1 : 0);
    }
}

// A set-up mark that could not be written is the reply's error, not a status that hides it.
TEST(NetworkStatus, AFailedSetupMarkIsTheError) {
    FixtureTree tree;
    tree.write("/etc/config/network", "config interface 'wan'\n\toption proto 'dhcp'\n");
    // The section exists but has no setup option, which counts as unfinished, so the mark is
    // attempted.
    tree.write("/etc/config/tarnvale", "config tarnvale 'main'\n");
    FakeExecutor fake;
    fake.onArgs(kInterfaceDump, Reply{wanDump("dhcp")})
        .onScript("uci -q set tarnvale.main.setup=1\nuci commit tarnvale\n", Reply{.status = 1});
    const auto now = platform::SteadyClock::time_point{};
    service::NetworkOnlineChecker checker(
        [&] { return now; }, [](const platform::Context&, const std::string&) { return service::netSuccess; });
    checker.GetStatus("192.0.2.10", "192.0.2.1", {"192.0.2.53", "192.0.2.54"});
    checker.waitForCheck();
    EXPECT_EQ(reply(service::NetworkStatus(platform::Context::background(), &checker, true)),
              "error: mark the set-up finished: exit status 1");
    // Without the mark the same status is a reply.
    EXPECT_TRUE(service::NetworkStatus(platform::Context::background(), &checker, false));
}

}  // namespace
