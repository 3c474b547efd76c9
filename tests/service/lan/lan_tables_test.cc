// The pure parts of LAN control as tables: tag names, the base tags of each LAN
// situation, option comparison, lease mapping, the limit and block merges.
#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "service/lan/device_list.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/global_configs.h"
#include "service/lan/lan_checks.h"
#include "service/lan/speed_limits.h"
#include "service/lan/static_leases.h"
#include "support/op_reply.h"

namespace {

using namespace service;

using testsupport::json;

// "title=name/gateway" per tag.
std::string names(const std::vector<LANCtrlDhcpTagInfo>& tags) {
    // A single space separates the entries and none leads or trails, so an expected string has to
    // match exactly, in the order the tags come.
    std::string out;
    for (const auto& t : tags) out += (out.empty() ? "" : " ") + t.TagTitle + "=" + t.TagName + "/" + t.Gateway;
    return out;
}

TEST(LanTables, TagNameFromAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.100.1", "t_auto_c0a86401"},
        {"192.168.1.1", "t_auto_c0a80101"},
        {"10.0.0.1", "t_auto_a000001"},
        {"0.0.0.0", "t_auto_0"},
        {"255.255.255.255", "t_auto_ffffffff"},
        {"", ""},
        {"router", ""},
        {"192.168.1", ""},
        {"fe80::1", ""},
        {"::ffff:192.168.1.1", ""},
        {"192.168.1.1/24", ""},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(ipToDhcpTag(address), want) << address;
}

// The cases are decided in this order: a pool that is off, then a LAN without a default route,
// then the pool's gateway. That is why the second row ignores its 192.168.1.9. The last row shows
// that the titles follow from a gateway being set, not from its tag being usable: fe80::9 yields
// no tag, yet the router is still called "myself" and nothing is "default".
TEST(LanTables, BaseTagsOfEachSituation) {
    struct Case {
        bool defaultRoute;
        const char* nexthop;
        const char* gateway;
        bool ignored;
        const char* want;
    } cases[] = {
        // DHCP server off: the router alone, whatever the routes are.
        {true, "192.168.1.254", "192.168.1.254", true, "default=t_auto_c0a80101/192.168.1.1"},
        // No default route on the LAN: the router alone.
        {false, "", "192.168.1.9", false, "default=t_auto_c0a80101/192.168.1.1"},
        // The pool hands out another gateway: that one, then the router.
        {true, "192.168.1.254", "192.168.1.9", false,
         "default=t_auto_c0a80109/192.168.1.9 myself=t_auto_c0a80101/192.168.1.1"},
        // The router is the pool's gateway: the router, then its own upstream.
        {true, "192.168.1.254", "", false, "default=t_auto_c0a80101/192.168.1.1 parent=t_auto_c0a801fe/192.168.1.254"},
        // An address that gives no name is left out.
        {true, "fe80::1", "", false, "default=t_auto_c0a80101/192.168.1.1"},
        {true, "192.168.1.254", "fe80::9", false, "myself=t_auto_c0a80101/192.168.1.1"},
    };
    for (const auto& c : cases) {
        ubusLanStatus lan{.isDefaultGateway = c.defaultRoute, .lanAddr = "192.168.1.1", .nexthop = c.nexthop};
        EXPECT_EQ(names(baseTags(lan, c.gateway, c.ignored)), c.want) << c.gateway << " " << c.nexthop;
    }
    // The one address fills two DHCP options, 3 for the router and 6 for the DNS server, so a
    // device with this tag also resolves names through that gateway.
    EXPECT_EQ(json(autoTag("parent", "10.0.0.1")),
              R"({"autoCreated":true,"dhcpOption":["3,10.0.0.1","6,10.0.0.1"],"gateway":"10.0.0.1",)"
              R"("tagName":"t_auto_a000001","tagTitle":"parent"})");
}

TEST(LanTables, PoolGatewayIsTheFirstRouterOptionThatIsNotTheRouter) {
    using V = std::vector<std::string>;
    const std::pair<V, const char*> cases[] = {
        {{}, ""},
        {{"6,8.8.8.8", "3,192.168.1.254"}, "192.168.1.254"},
        {{"3,192.168.1.1", "3,192.168.1.9"}, "192.168.1.9"},  // the router's own address is not taken
        {{"3,192.168.1.9", "3,192.168.1.8"}, "192.168.1.9"},
        {{"3", "3,a,b", "30,1.2.3.4", "3,192.168.1.8"}, "192.168.1.8"},  // not two parts, or not "3"
        {{"3,", "3,192.168.1.8"}, ""},                                   // a first one with nothing after the comma
    };
    for (const auto& [options, want] : cases) EXPECT_EQ(lanPoolGateway(options, "192.168.1.1"), want) << json(options);
}

TEST(LanTables, OptionListsCompareAfterSorting) {
    using V = std::vector<std::string>;
    struct Case {
        V a, b;
        bool same;
    } cases[] = {
        {{"3,1.1.1.1", "6,1.1.1.1"}, {"6,1.1.1.1", "3,1.1.1.1"}, true},
        {{}, {}, true},
        {{"3,1.1.1.1"}, {"3,1.1.1.1", "3,1.1.1.1"}, false},
        {{"3,1.1.1.1", "6,1.1.1.1"}, {"3,1.1.1.1", "6,1.1.1.2"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(compareDhcpOption(c.a, c.b), c.same) << json(c.b);
}

// The tag found by name supplies title and gateway, so "Kids" wins over the host's stored "old".
// The MAC comes out in upper case, and bindIP is set only for the host that has an address. Empty
// and false fields are left out of the JSON, which is how the expected texts show that something
// is unset.
TEST(LanTables, LeaseOfAHost) {
    std::map<std::string, LANCtrlDhcpTagInfo> tags{
        {"t_auto_c0a801fe", autoTag("parent", "192.168.1.254")},
        {"kids", {.DhcpOption = {"3,192.168.1.9"}, .Gateway = "192.168.1.9", .TagName = "kids", .TagTitle = "Kids"}}};
    struct Case {
        DhcpHost host;
        const char* want;
    } cases[] = {
        {{.mac = "aa:bb:cc:dd:ee:ff", .ip = "192.168.1.5", .name = "pc", .tag = "kids", .tagTitle = "old"},
         R"({"assignedIP":"192.168.1.5","assignedMac":"AA:BB:CC:DD:EE:FF","bindIP":true,"dhcpGateway":"192.168.1.9",)"
         R"("hostname":"pc","tagName":"kids","tagTitle":"Kids"})"},
        {{.mac = "AA:BB:CC:DD:EE:01", .tag = "t_auto_c0a801fe"},
         R"({"assignedMac":"AA:BB:CC:DD:EE:01","dhcpGateway":"192.168.1.254","tagName":"t_auto_c0a801fe",)"
         R"("tagTitle":"parent"})"},
        // A tag that is gone leaves all three empty, its stored title too.
        {{.mac = "AA:BB:CC:DD:EE:02", .tag = "gone", .tagTitle = "Gone"}, R"({"assignedMac":"AA:BB:CC:DD:EE:02"})"},
        // No tag: the stored title only.
        {{.mac = "AA:BB:CC:DD:EE:03", .tagTitle = "Kept"}, R"({"assignedMac":"AA:BB:CC:DD:EE:03","tagTitle":"Kept"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(json(leaseOf(c.host, tags)), c.want) << c.host.mac;
}

// The row keeps its own address and MAC; the block and the limit only add to it or take away. A
// block sets enabled and clears networkAccess, while a limit sets enabled and brings its comment
// and speeds. With both present the block decides about access, although the limit itself says
// networkAccess is true.
TEST(LanTables, DeviceRowTakesItsLimitAndBlock) {
    const LANCtrlSpeedLimitItem row{.Ip = "192.168.1.5", .Mac = "AA:BB:CC:DD:EE:FF", .NetworkAccess = true};
    const LANCtrlSpeedLimitItem block{.Enabled = true, .Mac = "AA:BB:CC:DD:EE:FF"};
    // Enabled and Mac are left unset here, so the "enabled":true expected below is set by the
    // merge and not copied from the limit.
    const LANCtrlSpeedLimitItem limit{
        .Comment = "tv", .DownloadSpeed = 500, .Ip = "192.168.1.5", .NetworkAccess = true, .UploadSpeed = 50};
    struct Case {
        const LANCtrlSpeedLimitItem* block;
        const LANCtrlSpeedLimitItem* limit;
        const char* want;
    } cases[] = {
        {nullptr, nullptr, R"({"ip":"192.168.1.5","mac":"AA:BB:CC:DD:EE:FF","networkAccess":true})"},
        {&block, nullptr, R"({"enabled":true,"ip":"192.168.1.5","mac":"AA:BB:CC:DD:EE:FF"})"},
        {nullptr, &limit,
         R"({"comment":"tv","downloadSpeed":500,"enabled":true,"ip":"192.168.1.5","mac":"AA:BB:CC:DD:EE:FF",)"
         R"("networkAccess":true,"uploadSpeed":50})"},
        // Both: the limit's numbers, and no network access.
        {&block, &limit,
         R"({"comment":"tv","downloadSpeed":500,"enabled":true,"ip":"192.168.1.5","mac":"AA:BB:CC:DD:EE:FF",)"
         R"("uploadSpeed":50})"},
    };
    for (const auto& c : cases) EXPECT_EQ(json(withLimits(row, c.block, c.limit)), c.want);
}

TEST(LanTables, LimitListJoinsNeighboursBlocksAndHostNames) {
    SpeedLimits limits;
    limits.limits = {{.DownloadSpeed = 9, .Ip = "192.168.1.5", .NetworkAccess = true},    // blocked too
                     {.DownloadSpeed = 8, .Ip = "192.168.1.6", .NetworkAccess = true},    // limit only
                     {.DownloadSpeed = 7, .Ip = "192.168.1.99", .NetworkAccess = true}};  // device absent
    limits.blocks = {{.Enabled = true, .Mac = "AA:00:00:00:00:05"},                       // merged into its limit
                     {.Enabled = true, .Mac = "AA:00:00:00:00:07"},                       // a block alone
                     {.Enabled = true, .Mac = "AA:00:00:00:00:99"}};                      // device absent: not listed
    // A limit whose address is not here is still listed, just without a MAC, but a block whose MAC
    // is not here is dropped, as it has no address to show. The last neighbour has no address and
    // matches neither list, so it adds no row.
    std::vector<models::DeviceInfo> neighbours = {{.Ipv4addr = "192.168.1.5", .Mac = "AA:00:00:00:00:05"},
                                                  {.Ipv4addr = "192.168.1.6", .Mac = "AA:00:00:00:00:06"},
                                                  {.Ipv4addr = "192.168.1.7", .Mac = "AA:00:00:00:00:07"},
                                                  {.Mac = "AA:00:00:00:00:08"}};
    // Host names by the MAC exactly as stored.
    std::vector<DhcpHost> hosts = {{.mac = "AA:00:00:00:00:06", .name = "tv"},
                                   {.mac = "aa:00:00:00:00:07", .name = "x"}};
    EXPECT_EQ(json(limitList(limits, neighbours, hosts)),
              R"([{"downloadSpeed":9,"enabled":true,"ip":"192.168.1.5","mac":"AA:00:00:00:00:05"},)"
              R"({"downloadSpeed":8,"enabled":true,"ip":"192.168.1.6","mac":"AA:00:00:00:00:06","networkAccess":true,)"
              R"("hostname":"tv"},)"
              R"({"downloadSpeed":7,"enabled":true,"ip":"192.168.1.99","networkAccess":true},)"
              R"({"enabled":true,"ip":"192.168.1.7","mac":"AA:00:00:00:00:07"}])");
}

// All three conditions must hold: a name starting with "BL_" in that case, the target REJECT and a
// MAC that is not empty. The MAC's form is not checked, as "x" passes, and the prefix alone is
// enough of a name.
TEST(LanTables, BlockRules) {
    struct Case {
        const char* name;
        const char* target;
        const char* mac;
        bool block;
    } cases[] = {
        {"BL_AABBCCDDEEFF", "REJECT", "AA:BB:CC:DD:EE:FF", true},
        {"BL_", "REJECT", "x", true},
        {"BL", "REJECT", "x", false},
        {"bl_x", "REJECT", "x", false},
        {"BL_x", "DROP", "x", false},
        {"BL_x", "REJECT", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isBlockRule(c.name, c.target, c.mac), c.block) << c.name << c.target;
}

// The router comes first and carries no address. A pool gateway that is empty or equal to the next
// hop offers the next hop as "parent"; a different one is offered without a title, and then the
// parent is not offered at all. With neither address the router is the only choice.
TEST(LanTables, GatewayChoicesOfThePage) {
    struct Case {
        const char* gateway;
        const char* nexthop;
        const char* want;
    } cases[] = {
        {"", "192.168.1.254", R"([{"title":"myself"},{"gateway":"192.168.1.254","title":"parent"}])"},
        {"", "", R"([{"title":"myself"}])"},
        {"192.168.1.254", "192.168.1.254", R"([{"title":"myself"},{"gateway":"192.168.1.254","title":"parent"}])"},
        {"192.168.1.9", "192.168.1.254", R"([{"title":"myself"},{"gateway":"192.168.1.9"}])"},
    };
    for (const auto& c : cases) EXPECT_EQ(json(gatewaySels(c.gateway, c.nexthop)), c.want) << c.gateway;
}

TEST(LanTables, DeviceRowParts) {
    const std::pair<const char*, const char*> hints[] = {
        {"phone.lan", "phone"}, {"a.b.lan", "a.b"}, {"phone", ""}, {".lan", ""}, {"", ""}};
    // Only the final ".lan" is cut, so "a.b.lan" keeps its inner dot. A name without that ending
    // gives "" rather than itself.
    for (const auto& [name, want] : hints) EXPECT_EQ(hostnameOfHint(name), want) << name;

    LANDevice row{.IP = "192.168.1.5", .Mac = "AA:BB:CC:DD:EE:FF"};
    // Neither an address missing from the map nor one with an empty sample list may change the
    // row. Zero rates would be wrong here, since they would claim a measurement.
    applyRate(row, {});
    applyRate(row, {{"192.168.1.5", {}}});
    EXPECT_EQ(json(row), R"({"ip":"192.168.1.5","mac":"AA:BB:CC:DD:EE:FF"})") << "no sample: no rates";
    // The first sample alone is used, neither summed nor averaged with the second. What the device
    // sends, txAvg, is its upload and rxAvg its download; 999 stays in B/s while 1500 moves up to
    // KB/s.
    NetworkStatisticsItem first{.txAvg = 1500, .rxAvg = 999}, second{.txAvg = 7, .rxAvg = 7};
    applyRate(row, {{"192.168.1.5", {first, second}}});
    // The lease fixes another address: the row shows the one the device has now.
    applyLease(row,
               {.AssignedIP = "192.168.1.50", .AssignedMac = "AA:BB:CC:DD:EE:FF", .BindIP = true, .Hostname = "pc"});
    EXPECT_EQ(json(row),
              R"({"downloadSpeed":999,"downloadSpeedStr":"999 B/s","hostname":"pc","ip":"192.168.1.5",)"
              R"("mac":"AA:BB:CC:DD:EE:FF","staticAssigned":{"assignedIP":"192.168.1.5","assignedMac":)"
              R"("AA:BB:CC:DD:EE:FF","bindIP":true,"hostname":"pc"},"uploadSpeed":1500,"uploadSpeedStr":"1.5 KB/s"})");
}

// The whole text has to match: a trailing space, a short last group or dashes refuse a MAC, while
// the case of its digits is free. For addresses only dotted IPv4 passes, so the IPv4-mapped IPv6
// form is refused.
TEST(LanTables, InputChecks) {
    const std::pair<const char*, bool> macs[] = {{"AA:BB:CC:DD:EE:FF", true},  {"aa:bb:cc:0d:ee:ff", true},
                                                 {"AA-BB-CC-DD-EE-FF", false}, {"AA:BB:CC:DD:EE", false},
                                                 {"AA:BB:CC:DD:EE:FG", false}, {"AA:BB:CC:DD:EE:FF ", false}};
    for (const auto& [mac, ok] : macs) EXPECT_EQ(isMacAddress(mac), ok) << mac;
    const std::pair<const char*, bool> ips[] = {
        {"192.168.1.5", true}, {"192.168.1.256", false}, {"fe80::1", false}, {"::ffff:1.2.3.4", false}, {"", false}};
    for (const auto& [ip, ok] : ips) EXPECT_EQ(isIPv4Address(ip), ok) << ip;
    EXPECT_TRUE(sameMac("aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF"));
    EXPECT_FALSE(sameMac("aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:F0"));
    // False means no error. The Japanese text matters because its UTF-8 bytes are negative where
    // char is signed, so a plain "less than 0x20" test would refuse it.
    EXPECT_FALSE(refuseControlCharacters({"Kids' room", "3,192.168.1.1", "日本"}));
    // One bad string is enough to refuse the list. DEL, 0x7f, lies above the printable ASCII range
    // and needs its own check.
    for (const char* bad : {"a\nb", "a\rb", "tab\there", "del\x7f"})
        EXPECT_EQ(refuseControlCharacters({"fine", bad}).message(), "control characters are not allowed") << bad;
}

// Deleting an anonymous uci section renumbers those after it: with @host[1] gone first, @host[3]
// would become @host[2] and the next delete would hit the wrong host. So the highest index goes
// first, compared as a number, since as text "3" sorts after "10". Named sections keep their names
// and can wait until the end.
TEST(LanTables, RemovalsNeverShiftTheOnesToCome) {
    EXPECT_EQ(removalOrder({"@host[1]", "named", "@host[10]", "@host[3]"}),
              (std::vector<std::string>{"@host[10]", "@host[3]", "@host[1]", "named"}));
}

}  // namespace
