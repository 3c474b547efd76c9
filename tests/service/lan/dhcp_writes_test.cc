// The DHCP writes run for real by bash against the fake uci and ubus: what ends
// up in /etc/config, and which packages were announced.
#include <gtest/gtest.h>

#include <filesystem>

#include "lan_fixture.h"
#include "platform/json/writer.h"
#include "platform/strings.h"
#include "service/lan/dhcp_config.h"
#include "service/lan/float_gateway.h"
#include "service/lan/lan_checks.h"
#include "service/lan/static_leases.h"

namespace {

using namespace service;
using Strings = std::vector<std::string>;

// The starting point of most tests here. Leases 01 and 03 use the tag kids. Lease 02 is a named
// section whose tag has no section of its own. Lease 03 has a lower-case MAC and the only fixed
// address, 192.168.1.30. The text has to stay in the form uci would write, because tests of
// refused requests compare the file with it byte for byte.
constexpr const char* kDhcp =
    "config dnsmasq\n"
    "\toption domain 'lan'\n\n"
    "config dhcp 'lan'\n"
    "\toption interface 'lan'\n\n"
    "config tag 'kids'\n"
    "\toption tag_title 'Kids'\n"
    "\tlist dhcp_option '3,192.168.1.9'\n"
    "\tlist dhcp_option '6,192.168.1.9'\n\n"
    "config host\n"
    "\toption mac 'AA:00:00:00:00:01'\n"
    "\toption tag 'kids'\n\n"
    "config host 'named'\n"
    "\toption mac 'AA:00:00:00:00:02'\n"
    "\toption tag 'other'\n\n"
    "config host\n"
    "\toption mac 'aa:00:00:00:00:03'\n"
    "\toption ip '192.168.1.30'\n"
    "\toption tag 'kids'\n";

class DhcpWrites : public lantest::LanRouter {
protected:
    void SetUp() override {
        // The base set-up goes first; the dhcp file is then written on top of the router it
        // prepares.
        LanRouter::SetUp();
        fx.write("/etc/config/dhcp", kDhcp);
    }
    // The MACs of the leases, in file order.
    std::string macs() const {
        std::string out;
        for (const auto& s : sections("dhcp")) {
            // `option mac '` is 12 characters long and a MAC 17, hence the substr below. A lease
            // without a MAC is passed over. Upper-casing makes the lists comparable but hides the
            // stored case, so a test about case cannot rely on this.
            size_t at = s.find("option mac '");
            // The prefix matches anonymous and named host sections alike.
            if (s.starts_with("config host") && at != std::string::npos)
                out += (out.empty() ? "" : " ") + platform::upperCase(s.substr(at + 12, 17));
        }
        return out;
    }
    // New leases are appended, so after a write this is the lease just stored. It is empty if the
    // file has no host section.
    std::string lastHost() const {
        std::string last;
        for (const auto& s : sections("dhcp"))
            if (s.starts_with("config host")) last = s;
        return last;
    }
};

TEST_F(DhcpWrites, TagsAreAddedModifiedAndDeleted) {
    // Quotes and shell words in the title are stored as sent and run nothing.
    const std::string title = "T'V $(touch " + fx.path("/pwned") + ") `touch " + fx.path("/pwned") + "`";
    // Built as a struct and marshalled, so that JSON escaping of the title is not done by hand in
    // the test.
    LANCtrlDhcpTagConfigRequest add{
        .Action = "add", .DhcpOption = {"6,1.1.1.1", "3,192.168.1.8"}, .TagName = "tv", .TagTitle = title};
    ASSERT_EQ(postText(DhcpTagsConfig, *platform::json::marshal(add)), "");
    // In the file the quote in T'V is stored as '\'' like in a shell word. The options keep the
    // order of the request, 6 before 3.
    EXPECT_EQ(section("dhcp", "tag 'tv'"),
              "config tag 'tv'\n\toption tag_title 'T'\\''V $(touch " + fx.path("/pwned") + ") `touch " +
                  fx.path("/pwned") + "`'\n\tlist dhcp_option '6,1.1.1.1'\n\tlist dhcp_option '3,192.168.1.8'\n");
    EXPECT_FALSE(std::filesystem::exists(fx.path("/pwned")));
    // dnsmasq has no package: its commit fails, its event goes out, and the write succeeds.
    EXPECT_EQ(events(), (Strings{"dhcp", "dnsmasq"}));

    // Modifying a tag drops the leases that used it; the named lease of another tag stays.
    ASSERT_EQ(postText(DhcpTagsConfig, R"({"action":"modify","tagName":"kids","tagTitle":"Kids",)"
                                       R"("dhcpOption":["3,192.168.1.7"]})"),
              "");
    // The list is replaced and not extended: both old options are gone, although the request
    // carried only one.
    EXPECT_EQ(section("dhcp", "tag 'kids'"),
              "config tag 'kids'\n\toption tag_title 'Kids'\n\tlist dhcp_option '3,192.168.1.7'\n");
    EXPECT_EQ(macs(), "AA:00:00:00:00:02");

    // A delete needs a title and options too, as the refused requests below show, but their
    // content does not matter: `x` would be no valid option.
    ASSERT_EQ(postText(DhcpTagsConfig, R"({"action":"delete","tagName":"tv","tagTitle":"x","dhcpOption":["x"]})"), "");
    // section() gives an empty string for a section that is not there.
    EXPECT_EQ(section("dhcp", "tag 'tv'"), "");
    // Events add up over the test: three writes, each announcing dhcp and then dnsmasq.
    EXPECT_EQ(events(), (Strings{"dhcp", "dnsmasq", "dhcp", "dnsmasq", "dhcp", "dnsmasq"}));
}

TEST_F(DhcpWrites, TagRequestsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"action":"delete","tagName":"kids","tagTitle":"Kids"})", "invalid params"},
        {R"({"action":"add","tagName":"kids","dhcpOption":["3,1.1.1.1"]})", "invalid params"},
        {R"({"action":"add","tagName":"t_auto_c0a80101","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})",
         "tag name error using t_auto_"},
        {R"({"action":"add","tagName":"t_auto_","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})",
         "tag name error using t_auto_"},
        // The LAN's pool and a lease are sections of dhcp too: never retyped or removed through a tag.
        {R"({"action":"modify","tagName":"lan","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})", "invalid tag name"},
        {R"({"action":"delete","tagName":"named","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})", "invalid tag name"},
        {R"({"action":"add","tagName":"a.b","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})", "invalid tag name"},
        {R"({"action":"add","tagName":"@host[0]","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})", "invalid tag name"},
        {R"({"action":"add","tagName":"a b","tagTitle":"x","dhcpOption":["3,1.1.1.1"]})", "invalid tag name"},
        {R"({"action":"add","tagName":"tv","tagTitle":"a\nb","dhcpOption":["3,1.1.1.1"]})",
         "control characters are not allowed"},
        {R"({"action":"add","tagName":"tv","tagTitle":"x","dhcpOption":["3,1.1.1.1\u0000"]})",
         "control characters are not allowed"},
        {R"({"action":"add")", "unexpected EOF"},
        {R"({"action":5})",
         "json: cannot unmarshal number into Go struct field LANCtrlDhcpTagConfigRequest.action of type string"},
    };
    // No reset between cases: none may write anything, so each finds the same file.
    for (const auto& [body, want] : cases) EXPECT_EQ(postText(DhcpTagsConfig, body), want) << body;
    EXPECT_EQ(config("dhcp"), kDhcp);
    EXPECT_EQ(events(), Strings{});
}

// Every case starts from a pool that is switched off and has a stale gateway. Switching it on
// removes both the ignore flag and the old options, also when no new gateway is stored. Switching
// it off keeps the flag and ignores the gateway that was sent. A refused request leaves the
// section as it was.
TEST_F(DhcpWrites, GatewayOfTheLanPool) {
    struct Case {
        const char* body;
        const char* error;
        const char* lan;  // the pool's section afterwards
    } cases[] = {
        {R"({"dhcpEnabled":true,"dhcpGateway":"192.168.1.9"})", "",
         "config dhcp 'lan'\n\toption interface 'lan'\n\tlist dhcp_option '3,192.168.1.9'\n"
         "\tlist dhcp_option '6,192.168.1.9'\n"},
        // No gateway, or the router's own: the router hands itself out, with no option.
        {R"({"dhcpEnabled":true})", "", "config dhcp 'lan'\n\toption interface 'lan'\n"},
        {R"({"dhcpEnabled":true,"dhcpGateway":"192.168.1.1"})", "", "config dhcp 'lan'\n\toption interface 'lan'\n"},
        {R"({"dhcpEnabled":false,"dhcpGateway":"192.168.1.9"})", "",
         "config dhcp 'lan'\n\toption interface 'lan'\n\toption ignore '1'\n"},
        {R"({"dhcpEnabled":true,"dhcpGateway":"gw; reboot"})", "dhcp gateway is not a valid IP address",
         "config dhcp 'lan'\n\toption interface 'lan'\n\toption ignore '1'\n\tlist dhcp_option '3,10.0.0.1'\n"},
    };
    for (const auto& c : cases) {
        // Written again for each case, as the previous one has changed the pool.
        fx.write("/etc/config/dhcp",
                 "config dhcp 'lan'\n\toption interface 'lan'\n\toption ignore '1'\n"
                 "\tlist dhcp_option '3,10.0.0.1'\n");
        EXPECT_EQ(postText(DhcpGatewayConfig, c.body), c.error) << c.body;
        EXPECT_EQ(section("dhcp", "dhcp 'lan'"), c.lan) << c.body;
    }
    // Five cases but four events, since the refused one announces nothing. Unlike a tag write,
    // this one sends no dnsmasq event.
    EXPECT_EQ(events(), (Strings{"dhcp", "dhcp", "dhcp", "dhcp"}));
}

TEST_F(DhcpWrites, StaticLeases) {
    // A lease of a user tag, with a bound address and a name.
    ASSERT_EQ(postText(StaticDeviceConfig, R"({"action":"add","assignedMac":"AA:00:00:00:00:09","assignedIP":)"
                                           R"("192.168.1.90","bindIP":true,"hostname":"tv","tagName":"kids"})"),
              "");
    // The options come out in a fixed order that differs from the order of the request.
    EXPECT_EQ(lastHost(),
              "config host\n\toption enabled '1'\n\toption mac 'AA:00:00:00:00:09'\n\toption tag 'kids'\n"
              "\toption name 'tv'\n\toption ip '192.168.1.90'\n");
    EXPECT_EQ(events(), Strings{"dhcp"});
    // The stored lower-case MAC is replaced by a request in upper case, and may keep its address.
    ASSERT_EQ(postText(StaticDeviceConfig, R"({"action":"modify","assignedMac":"AA:00:00:00:00:03","assignedIP":)"
                                           R"("192.168.1.30","bindIP":true})"),
              "");
    EXPECT_EQ(macs(), "AA:00:00:00:00:01 AA:00:00:00:00:02 AA:00:00:00:00:09 AA:00:00:00:00:03");
    // The "default" tag is the pool itself: the lease carries no tag.
    ASSERT_EQ(
        postText(StaticDeviceConfig,
                 R"({"action":"add","assignedMac":"AA:00:00:00:00:01","tagName":"t_auto_c0a80101","hostname":"pc"})"),
        "");
    EXPECT_EQ(lastHost(), "config host\n\toption enabled '1'\n\toption mac 'AA:00:00:00:00:01'\n\toption name 'pc'\n");
    // The router's upstream is a system tag: written to dhcp for dnsmasq with the lease.
    ASSERT_EQ(postText(StaticDeviceConfig, R"({"action":"add","assignedMac":"AA:00:00:00:00:05","tagName":)"
                                           R"("t_auto_c0a801fe","tagTitle":"parent"})"),
              "");
    // The name ends in c0a801fe, which is 192.168.1.254. That address becomes both the gateway
    // (option 3) and the DNS server (option 6) of the tag.
    EXPECT_EQ(section("dhcp", "tag 't_auto_c0a801fe'"),
              "config tag 't_auto_c0a801fe'\n\toption tag_title 'parent'\n\tlist dhcp_option '3,192.168.1.254'\n"
              "\tlist dhcp_option '6,192.168.1.254'\n\toption AutoCreated 'true'\n\toption Gateway '192.168.1.254'\n");
    EXPECT_EQ(lastHost(),
              "config host\n\toption enabled '1'\n\toption mac 'AA:00:00:00:00:05'\n"
              "\toption tag 't_auto_c0a801fe'\n\toption tag_title 'parent'\n");
    // The lease was stored in upper case and is deleted in lower case, the reverse of the modify
    // above.
    ASSERT_EQ(postText(StaticDeviceConfig, R"({"action":"delete","assignedMac":"aa:00:00:00:00:05"})"), "");
    // The order records the history: 02 was never touched, 09 was added, then 03 and 01 were each
    // removed and appended.
    EXPECT_EQ(macs(), "AA:00:00:00:00:02 AA:00:00:00:00:09 AA:00:00:00:00:03 AA:00:00:00:00:01");
    // One event per write, including the one that also created a tag.
    EXPECT_EQ(events(), (Strings{"dhcp", "dhcp", "dhcp", "dhcp", "dhcp"}));
}

TEST_F(DhcpWrites, StaticLeaseRequestsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"action":"add","assignedIP":"192.168.1.5"})", "mac address is required"},
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:0G","hostname":"x"})", "invalid mac address"},
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:09","assignedIP":"192.168.1.300"})", "invalid ip address"},
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:09","hostname":"a\nb"})",
         "control characters are not allowed"},
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:09","tagName":"nosuch"})", "dhcp tag not found"},
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:09","assignedIP":"192.168.1.30","bindIP":true})",
         "ip is already in use"},
        // Nothing to store for a lone MAC; nothing to remove for an unknown one.
        {R"({"action":"add","assignedMac":"AA:00:00:00:00:09"})", ""},
        {R"({"action":"delete","assignedMac":"AA:00:00:00:00:09"})", "empty commands"},
    };
    for (const auto& [body, want] : cases) EXPECT_EQ(postText(StaticDeviceConfig, body), want) << body;
    // Covers the accepted request for a lone MAC too: it succeeds without writing or announcing
    // anything.
    EXPECT_EQ(config("dhcp"), kDhcp);
    EXPECT_EQ(events(), Strings{});
}

TEST_F(DhcpWrites, FloatingGatewaySwitchedOffTakesItsTagsAlong) {
    fx.write("/etc/config/drifthost",
             "config drifthost 'main'\n\toption enabled '1'\n\toption role 'main'\n"
             "\toption set_ip '192.168.1.2/24'\n\tlist check_ip '192.168.1.3'\n");
    // Leases 04 and 05 each use one of the two system tags, so they show whether a tag takes its
    // leases with it.
    fx.write("/etc/config/dhcp", std::string(kDhcp) +
                                     "\nconfig tag 't_auto_c0a80102'\n\toption tag_title 'drifthost'\n\n"
                                     "config host\n\toption mac 'AA:00:00:00:00:04'\n\toption tag 't_auto_c0a80102'\n\n"
                                     "config tag 't_auto_c0a80103'\n\toption tag_title 'bypass'\n\n"
                                     "config host\n\toption mac 'AA:00:00:00:00:05'\n\toption tag 't_auto_c0a80103'\n");
    // Same addresses, still on: the system's tags stay.
    const char* on = R"({"role":"main","enabled":true,"setIP":"192.168.1.2/24","checkIP":"192.168.1.3",)"
                     R"("checkUrl":"http://a/b c","checkUrlTimeout":5})";
    // The URL contains a blank, so it also checks that the value is stored as one word.
    ASSERT_EQ(postText(EnableFloatGateway, on), "");
    // For the role main the addresses to check are a list; for fallback, further down, check_ip is
    // a single option.
    EXPECT_EQ(section("drifthost", "drifthost 'main'"),
              "config drifthost 'main'\n\toption enabled '1'\n\toption role 'main'\n\toption set_ip '192.168.1.2/24'\n"
              "\toption check_url 'http://a/b c'\n\toption check_url_timeout '5'\n\tlist check_ip '192.168.1.3'\n");
    EXPECT_EQ(macs(), "AA:00:00:00:00:01 AA:00:00:00:00:02 AA:00:00:00:00:03 AA:00:00:00:00:04 AA:00:00:00:00:05");

    // The body has no `enabled`, which counts as off. The addresses are the same as before, so it
    // is the switching off that removes the tags.
    ASSERT_EQ(postText(EnableFloatGateway, R"({"role":"fallback","setIP":"192.168.1.2/24","checkIP":"192.168.1.3"})"),
              "");
    // The section is written anew: the check_url and its timeout from the previous request do not
    // survive.
    EXPECT_EQ(section("drifthost", "drifthost 'main'"),
              "config drifthost 'main'\n\toption enabled '0'\n\toption role 'fallback'\n"
              "\toption check_ip '192.168.1.3'\n\toption set_ip '192.168.1.2/24'\n");
    // The joined text is empty only if both sections are gone.
    EXPECT_EQ(section("dhcp", "tag 't_auto_c0a80102'") + section("dhcp", "tag 't_auto_c0a80103'"), "");
    // Only the leases of the two system tags went; the user's tag kids and its leases are left
    // alone.
    EXPECT_EQ(macs(), "AA:00:00:00:00:01 AA:00:00:00:00:02 AA:00:00:00:00:03");
    EXPECT_NE(section("dhcp", "tag 'kids'"), "");
    // Two successful writes, each announcing drifthost, dhcp and dnsmasq in that order.
    EXPECT_EQ(events(), (Strings{"drifthost", "dhcp", "dnsmasq", "drifthost", "dhcp", "dnsmasq"}));

    // Any other role leaves the service unconfigured.
    ASSERT_EQ(postText(EnableFloatGateway, R"({"role":"","setIP":"192.168.1.2/24","checkIP":"192.168.1.3"})"), "");
    // Looks for the word that opens any section, so the file may be empty or hold blank lines.
    EXPECT_EQ(config("drifthost").find("config"), std::string::npos) << config("drifthost");
    // A prefix length above 32 is refused, and so is anything after the address: a command, a
    // blank, a line break, and also an IPv6 zone such as %br-lan.
    for (const char* bad : {R"({"role":"main","setIP":"192.168.1.2/33"})", R"({"role":"main","checkIP":"x; reboot"})",
                            R"({"role":"main","checkIP":"fd00::1 x"})", R"({"role":"main","checkIP":"fd00::1\n"})",
                            R"({"role":"main","checkIP":"fd00::1%br-lan"})"})
        EXPECT_EQ(postText(EnableFloatGateway, bad), "invalid ip address") << bad;

    // The address to watch may be IPv6.
    ASSERT_EQ(postText(EnableFloatGateway, R"({"role":"fallback","setIP":"192.168.1.2/24","checkIP":"fd00::1"})"), "");
    // The section had been removed by the empty role, so this write also shows that it is created
    // again when missing.
    EXPECT_EQ(section("drifthost", "drifthost 'main'"),
              "config drifthost 'main'\n\toption enabled '0'\n\toption role 'fallback'\n"
              "\toption check_ip 'fd00::1'\n\toption set_ip '192.168.1.2/24'\n");
}

}  // namespace
