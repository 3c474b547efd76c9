/*
 * Checks how dynamic DNS settings are written and reported, with commands answered by a fake
 * executor and config files placed in a fixture tree. For writing, a request body is posted, the
 * interface dump supplies the default-route interface and its address, and the resulting bash
 * script is compared line by line. The helpers build that expected script from a shared head, a
 * part that depends on the address, and a shared tail. Refusals are checked for their exact
 * message and for having run no script. For reading, the updater status and the stored lookup
 * hosts are combined into one JSON answer.
 */
#include "service/guide/ddns.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/go_quote.h"
#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/ubus_calls.h"
#include "uci/tree.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

using testsupport::kInterfaceDump;
const std::string kSid = "5e551015e551015e551015e551015e55";
// The exact argument list of the staged-changes query. The session id in it must be the one taken
// from the sysauth cookie, or the fake has no matching answer.
const std::vector<std::string> kChanges = {
    "ubus", "-S", "call", "uci", "changes", R"({"config":"ddns","ubus_rpc_session":")" + kSid + "\"}"};

// Default routes on wan (IPv4) and wan6 (IPv6) with these addresses.
std::string dump(std::string_view v4, std::string_view v6) {
    // Doubled braces are fmt's escape for literal ones. The zero-length masks are what make these
    // default routes, tying wan to IPv4 and wan6 to IPv6.
    return fmt::format(R"({{"interface":[{{"interface":"wan","ipv4-address":[{{"address":"{}","mask":24}}],
        "route":[{{"target":"0.0.0.0","mask":0,"nexthop":"192.0.2.1"}}]}},
        {{"interface":"wan6","ipv6-address":[{{"address":"{}","mask":64}}],
        "route":[{{"target":"::","mask":0,"nexthop":"fe80::1"}}]}}]}})",
                       v4, v6);
}

// Every line, the last included, ends in a line break, and the comparison is on the full text.
std::string script(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The domain arrives already quoted, so that a case can spell out the quoting it expects; the
// other values are quoted here. The user name and password are the trimmed forms of what body()
// sends: outer blanks go, the space inside "s3cret pw" stays.
std::vector<std::string> head(const std::string& s, const char* v6, const char* provider, const char* domain) {
    return {"set -e",
            "uci set ddns." + s + "=service",
            "uci set ddns." + s + ".enabled='1'",
            "uci set ddns." + s + ".use_ipv6='" + v6 + "'",
            "uci set ddns." + s + ".service_name='" + provider + "'",
            "uci set ddns." + s + ".lookup_host=" + domain,
            "uci set ddns." + s + ".domain=" + domain,
            "uci set ddns." + s + ".username='bob'",
            "uci set ddns." + s + ".password='s3cret pw'"};
}

// The commit comes last, so under set -e a failing set line ends the script before anything is
// committed.
std::vector<std::string> tail(const std::string& s, const char* ifname) {
    return {"uci set ddns." + s + ".interface='" + ifname + "'", "uci set ddns." + s + ".use_syslog=2",
            "uci set ddns." + s + ".check_unit=minutes",  "uci set ddns." + s + ".force_unit=minutes",
            "uci set ddns." + s + ".retry_unit=seconds",  "uci commit ddns"};
}

// The first list is taken by value and grown, which leaves the caller's lists untouched.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b,
                              const std::vector<std::string>& c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// In the raw string, \t reaches the JSON as an escape and is decoded to a tab, so the password has
// blanks of two kinds to trim. The domain is pasted in without escaping, which lets a case pass a
// JSON escape of its own.
std::string body(const char* version, const char* service, const char* domain = "home.example.net") {
    return fmt::format(R"({{"domain":"{}","ipVersion":"{}","password":" s3cret pw\t","serviceName":"{}",)"
                       R"("userName":" bob "}})",
                       domain, version, service);
}

TEST(GuidePostDDNS, WritesTheFamilysSection) {
    const auto v4Public =
        join(head("myddns_ipv4", "0", "aliyun.com", "'home.example.net'"),
             {"uci set ddns.myddns_ipv4.ip_source=network", "uci set ddns.myddns_ipv4.ip_network='wan'"},
             tail("myddns_ipv4", "wan"));
    // With a private IPv4 address the interface cannot tell the public one, so the address is
    // asked from a web URL instead. The old ip_network option may be absent, and deleting it would
    // then fail, hence set +e around that one line and set -e again before the tail.
    const auto v4Private =
        join(head("myddns_ipv4", "0", "oray.com", "'home.example.net'"),
             {"uci set ddns.myddns_ipv4.ip_source=web", "uci set ddns.myddns_ipv4.ip_url='http://4.ipw.cn'", "set +e",
              "uci del ddns.myddns_ipv4.ip_network", "set -e"},
             tail("myddns_ipv4", "wan"));
    // A single quote inside the domain closes the quoted word, is added escaped, and opens the
    // word again: a'b becomes 'a'\''b'. The $(x) stays inside single quotes, so the shell does not
    // run it.
    const auto v6Public =
        join(head("myddns_ipv6", "1", "dnspod.cn", R"('a'\''b$(x)')"),
             {"uci set ddns.myddns_ipv6.ip_source=network", "uci set ddns.myddns_ipv6.ip_network='wan6'"},
             tail("myddns_ipv6", "wan6"));
    // Head and tail give 9 + 6 lines, plus 2 for a public address or 5 for a private one. The
    // counts catch a missing comma in the lists, which would silently join two neighbouring
    // strings into one.
    ASSERT_EQ(v4Public.size(), 17u);
    ASSERT_EQ(v4Private.size(), 20u);
    struct Case {
        const char* name;
        std::string body, v4;
        std::vector<std::string> lines;
        const char* section;
    };
    // The IPv6 case keeps a private IPv4 address in the dump and still expects the network source,
    // so the choice must rest on the address of the requested family.
    const Case cases[] = {
        {"public IPv4", body("ipv4", "ali"), "203.0.113.5", v4Public, "myddns_ipv4"},
        {"private IPv4 asks the echo URL", body("ipv4", "oray"), "192.168.1.20", v4Private, "myddns_ipv4"},
        {"public IPv6, the domain one quoted word", body("ipv6", "dnspod", "a'b$(x)"), "192.168.1.20", v6Public,
         "myddns_ipv6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs(kInterfaceDump, Reply{dump(c.v4, "2001:db8::5")});
        fake.onScript(script(c.lines), Reply{});
        // The updater is started for the section just written, as a separate command without a
        // closing line break.
        const std::string start = std::string("/usr/lib/ddns/dynamic_dns_lucihelper.sh -S ") + c.section + " -- start";
        fake.onScript(start, Reply{.status = 1});  // its failure does not count
        platform::io::StringReader in(c.body);
        auto done = service::GuidePostDDNS(platform::Context::background(), {}, in);
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_TRUE(*done);
        // The order matters too: the updater starts only after the script that commits its
        // section.
        EXPECT_EQ(fake.scripts(), (std::vector<std::string>{script(c.lines), start}));
    }
}

TEST(GuidePostDDNS, RefusalsAndFailures) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> cookies;
        // The replies to the staged-changes query and to the interface dump; scriptStatus is the
        // exit status given to any bash command.
        Reply changes, dump;
        int scriptStatus;
        std::string want;
    };
    const Reply staged{R"({"changes":[["set","myddns_ipv4","domain","x"]]})"};
    const Reply none{R"({"changes":[]})"};
    const Reply wan{dump("203.0.113.5", "2001:db8::5")};
    // The session cookie sits behind another one in the same header string, so it has to be found
    // by name and not by position.
    const std::vector<std::string> session = {"other=1; sysauth=" + kSid};
    // Staged changes are a refusal only when a session cookie allows the question: the same staged
    // reply without cookies ends in "done". The version must match in lower case, and line breaks
    // are turned away even inside the password.
    const Case cases[] = {
        {"staged changes in the session", body("ipv4", "ali"), session, staged, wan, 0, "refused"},
        {"no staged changes", body("ipv4", "ali"), session, none, wan, 0, "done"},
        {"no session cookie skips the check", body("ipv4", "ali"), {}, staged, wan, 0, "done"},
        {"the check fails", body("ipv4", "ali"), session, Reply{.status = 4}, wan, 0, "error: 获取ddns编辑状态失败"},
        {"no interface dump", body("ipv4", "ali"), {}, none, Reply{.status = 1}, 0, "error: 获取当前联网接口失败"},
        {"a version in another case", body("IPv4", "ali"), {}, none, wan, 0, "error: IPVersion参数错误IPv4"},
        {"an unknown provider", body("ipv6", "godaddy"), {}, none, wan, 0, "error: serviceName参数错误godaddy"},
        {"the script fails", body("ipv4", "ali"), {}, none, wan, 1, "error: 修改ddns配置失败"},
        {"a line break in the domain", body("ipv4", "ali", R"(a.net\nb)"), {}, none, wan, 0, "error: 请求解析失败"},
        {"a line break inside the password",
         R"({"domain":"a.net","ipVersion":"ipv4","password":"x\ry","serviceName":"ali"})",
         {},
         none,
         wan,
         0,
         "error: 请求解析失败"},
        {"a body that does not decode", R"({"domain":7})", {}, none, wan, 0, "error: 请求解析失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs(kChanges, c.changes);
        fake.onArgs(kInterfaceDump, c.dump);
        fake.on([](const platform::exec::Command& cmd) { return cmd.argv.at(0) == "bash"; },
                Reply{.status = c.scriptStatus});
        platform::io::StringReader in(c.body);
        auto done = service::GuidePostDDNS(platform::Context::background(), c.cookies, in);
        // Folds the three outcomes into one text: a true result, a false result, which is a
        // refusal and not an error, and an error with its message.
        EXPECT_EQ(done ? (*done ? "done" : "refused") : "error: " + done.error().message(), c.want);
        // Only the case with a failing script may have run one; the others must stop before any
        // bash command.
        if (c.want != "done") {
            EXPECT_TRUE(fake.scripts().empty() || c.scriptStatus != 0) << "nothing runs";
        }
    }
}

// The default route's interface name comes from ubus: one that is not a plain UCI name is
// refused before any line is written, whichever family and address it has.
TEST(GuidePostDDNS, RefusesInterfaceNamesThatAreNotUciNames) {
    // Beside shell characters, "wan.1" is refused, since a dot separates the parts of a uci path.
    const char* names[] = {"wan;touch${IFS}/tmp/pwned", "wan$(id)", "wan x", "wan'", "w\nan", "wan.1"};
    for (const char* name : names) {
        for (const char* version : {"ipv4", "ipv6"}) {
            SCOPED_TRACE(std::string(name) + " " + version);
            FakeExecutor fake;
            std::string answer = dump("203.0.113.5", "2001:db8::5");
            for (const char* plain : {R"("interface":"wan",)", R"("interface":"wan6",)"}) {
                // The search text includes the closing quote and comma, so "wan" does not match
                // "wan6". Both names are replaced, which makes the bad name the default-route
                // interface for either family. Marshalling escapes it, so the line break in
                // "w\nan" still leaves valid JSON.
                answer.replace(answer.find(plain), std::string_view(plain).size(),
                               std::string(R"("interface":)") + *platform::json::marshal(std::string(name)) + ",");
            }
            fake.onArgs(kInterfaceDump, Reply{answer});
            platform::io::StringReader in(body(version, "ali"));
            auto done = service::GuidePostDDNS(platform::Context::background(), {}, in);
            // Must stop here on success, because the error is read next.
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().message(), "invalid interface name " + platform::goQuote(name));
            EXPECT_TRUE(fake.scripts().empty());
        }
    }
}

TEST(GuideGetDdns, DomainsAndTheTunnelAddress) {
    const char* ddns =
        "config service 'myddns_ipv4'\n\toption lookup_host 'v4.example.net'\n"
        "config service 'myddns_ipv6'\n\toption lookup_host 'v6.example.net'\n";
    const std::vector<std::string> status = {"ubus", "-S", "call", "luci.ddns", "get_services_status"};
    struct Case {
        const char* name;
        Reply status;
        bool tunnel;
        std::string want;
    };
    // A host is replaced only by the exact words "Stopped" or "Disabled". An entry without
    // next_update, or no entry for that section at all, still reports its lookup host, while a
    // failed status call drops both domains even though the config holds them.
    const Case cases[] = {
        {"running updaters report the lookup hosts",
         Reply{R"({"myddns_ipv4":{"next_update":"in 5 minutes"},"myddns_ipv6":{}})"}, false,
         R"({"result":{"ipv4Domain":"v4.example.net","ipv6Domain":"v6.example.net"}})"},
        {"stopped and disabled updaters report their state",
         Reply{R"({"myddns_ipv4":{"next_update":"Stopped"},"myddns_ipv6":{"next_update":"Disabled"}})"}, false,
         R"({"result":{"ipv4Domain":"Stopped","ipv6Domain":"Disabled"}})"},
        {"a state word only counts exactly", Reply{R"({"myddns_ipv4":{"next_update":"stopped"}})"}, false,
         R"({"result":{"ipv4Domain":"v4.example.net","ipv6Domain":"v6.example.net"}})"},
        {"no status leaves both empty", Reply{.status = 4}, true,
         R"({"result":{"zunmeshDomain":"https://t.example:443"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree fx;
        fx.write("/etc/config/ddns", ddns);
        // The package's control file is what marks the tunnel as installed.
        if (c.tunnel) fx.write("/usr/lib/opkg/info/zunmesh.control", "Package: zunmesh\n");
        FakeExecutor fake;
        fake.onArgs(status, c.status);
        // Answered in every case, so the missing zunmeshDomain in the first three shows that the
        // control file decides. The line break at the end must not reach the JSON.
        fake.onScript("uci get zunmesh.@zunmesh[0].address", Reply{"https://t.example:443\n"});
        EXPECT_EQ(*platform::json::marshal(*service::GuideGetDdns(platform::Context::background())), c.want);
    }
}

}  // namespace
