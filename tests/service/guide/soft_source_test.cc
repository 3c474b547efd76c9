/*
 * Checks the table of package mirrors, the lookup that turns a feed list into one of its rows, and
 * the rewrite that moves a feed list to another row. A row's Url has to be in canonical form
 * already, because lookup results are compared with it as text. Feed lists live in a FixtureTree
 * built for each case, while the mirror hosts are shared settings that one test replaces and puts
 * back.
 */
#include "service/guide/soft_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/json/writer.h"
#include "support/fixture_tree.h"
#include "utils/settings.h"

namespace {

using testsupport::FixtureTree;

// Turns success and failure into one string, so a table row can hold either as its expected text.
template <class T>
std::string reply(const platform::Result<T>& r) {
    if (!r) return "error: " + r.error().message();
    return *platform::json::marshal(*r);
}

// The parts are pasted in without JSON escaping, so they must not hold quotes or backslashes.
std::string softSource(const std::string& identity, const std::string& name, const std::string& url) {
    return R"({"result":{"softSource":{"identity":")" + identity + R"(","name":")" + name + R"(","url":")" + url +
           R"("}}})";
}

const char* kTsinghua = "https://mirrors.tuna.tsinghua.edu.cn/openwrt/";

// A factory-style list: the base feed first, then feeds whose paths must survive a move.
std::string feeds(const std::string& base) {
    // The base has to end in a slash, as the release path follows it directly. The feed named with
    // _base is on the second line, after the core feed.
    return "src/gz orvaneos_core " + base + "releases/23.05.3/targets/ramips/mt7621/packages\n" +
           "src/gz orvaneos_base " + base + "releases/23.05.3/packages/mipsel_24kc/base\n" + "src/gz orvaneos_luci " +
           base + "releases/23.05.3/packages/mipsel_24kc/luci\n";
}

TEST(SoftSourceTable, RowsAreDistinctAndCanonical) {
    auto table = service::softSourceTable();
    // Fatal on a mismatch, because the loop below indexes the eight identities by table position.
    ASSERT_EQ(table.size(), 8u);
    const char* identities[] = {"OpenWrtHttp", "OpenWrtHttps", "CERNET",        "SUSTech",
                                "Tsinghua",    "USTC",         "Alibaba Cloud", "Tencent Cloud"};
    std::set<std::string> urls;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Identity);
        EXPECT_EQ(table[i].Identity, identities[i]);
        EXPECT_FALSE(table[i].Name.empty());
        // Canonicalising a row's Url must leave it as it is; value_or turns an error into a
        // visible mismatch.
        EXPECT_EQ(service::canonicalFeedUrl(table[i].Url).value_or("fails"), table[i].Url);
        // Each row is found again from a feed list that points at it.
        EXPECT_EQ(service::getDistFeedUrlByContent(feeds(table[i].Url)).value_or("fails"), table[i].Url);
        urls.insert(table[i].Url);
    }
    EXPECT_EQ(urls.size(), 8u);
}

TEST(SoftSourceTable, ListsEveryRowInOrderFromTheHostSettings) {
    const auto saved = utils::feedMirrorHosts();
    // Seven hosts fill eight rows, since the first serves both the http and the https row. The
    // last one shows that a port is kept.
    utils::setFeedMirrorHosts({"openwrt.test", "m1.test", "m2.test", "m3.test", "m4.test", "m5.test", "127.0.0.1:8"});
    auto list = reply(service::GetGuideSoftSourceList(platform::Context::background()));
    // Put back before the expectation, so later tests see the usual hosts whatever the comparison
    // gives.
    utils::setFeedMirrorHosts(saved);
    EXPECT_EQ(
        list,
        R"j({"result":{"softSourceList":[)j"
        R"j({"identity":"OpenWrtHttp","name":"OpenWRT(HTTP)","url":"http://openwrt.test/"},)j"
        R"j({"identity":"OpenWrtHttps","name":"OpenWRT(HTTPS)","url":"https://openwrt.test/"},)j"
        R"j({"identity":"CERNET","name":"高校联合镜像站（智能选择最近大学镜像站）","url":"https://m1.test/openwrt/"},)j"
        R"j({"identity":"SUSTech","name":"南方科技大学","url":"https://m2.test/openwrt/"},)j"
        R"j({"identity":"Tsinghua","name":"清华大学","url":"https://m3.test/openwrt/"},)j"
        R"j({"identity":"USTC","name":"中国科学技术大学","url":"https://m4.test/openwrt/"},)j"
        R"j({"identity":"Alibaba Cloud","name":"阿里云","url":"https://m5.test/openwrt/"},)j"
        R"j({"identity":"Tencent Cloud","name":"腾讯云","url":"https://127.0.0.1:8/openwrt/"}]}})j");
}

TEST(GuideGetSoftSource, NamesTheMirrorOfTheBaseFeed) {
    struct Case {
        const char* name;
        std::string content;  // empty: no feed list
        std::string want;
    };
    // A mirror's path is replaced by its canonical one: the USTC row has /releases/packages in the
    // list and /openwrt/ in the reply. An unknown host gets /openwrt/ too, and its address then
    // fills identity, name and url alike. The scheme matters for the official host, where http and
    // https are separate rows.
    const Case cases[] = {
        {"a mirror with a longer path", feeds(kTsinghua), softSource("Tsinghua", "清华大学", kTsinghua)},
        {"the official host over https", feeds("https://downloads.openwrt.org/"),
         softSource("OpenWrtHttps", "OpenWRT(HTTPS)", "https://downloads.openwrt.org/")},
        {"the official host over http", feeds("http://downloads.openwrt.org/"),
         softSource("OpenWrtHttp", "OpenWRT(HTTP)", "http://downloads.openwrt.org/")},
        {"a mirror without its openwrt folder is canonicalised",
         "src/gz x_base https://mirrors.ustc.edu.cn/releases/packages\n",
         softSource("USTC", "中国科学技术大学", "https://mirrors.ustc.edu.cn/openwrt/")},
        {"a host in no row", feeds("https://feeds.example.net:8443/"),
         softSource("https://feeds.example.net:8443/openwrt/", "https://feeds.example.net:8443/openwrt/",
                    "https://feeds.example.net:8443/openwrt/")},
        {"the first base feed counts", feeds(kTsinghua) + "src/gz second_base https://mirrors.aliyun.com/openwrt/\n",
         softSource("Tsinghua", "清华大学", kTsinghua)},
        {"no base feed", "src/gz orvaneos_core https://mirrors.aliyun.com/openwrt/x\n", "error: feed not found"},
        {"a host that does not parse", "src/gz orvaneos_base https://mirrors.aliyun.com:80x/openwrt/base\n",
         "error: 解析orvaneos_base软件源信息失败"},
        {"no feed list", "", "error: open /etc/opkg/distfeeds.conf: no such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree fx;
        // An empty string means the file is not written, which gives the open error rather than an
        // empty list.
        if (!c.content.empty()) fx.write("/etc/opkg/distfeeds.conf", c.content);
        EXPECT_EQ(reply(service::GuideGetSoftSource(platform::Context::background())), c.want);
    }
}

TEST(GuidePostSoftSource, MovesEveryFeedToTheChosenMirror) {
    const std::string aliyun = "https://mirrors.aliyun.com/openwrt/";
    struct Case {
        const char* name;
        std::string factory, current;  // empty: missing
        std::string body;
        std::string want;
        std::string list;  // the feed list afterwards
    };
    // Requests refused for their identity or body expect the current list back unchanged. In the
    // accepted ones the part in front of releases/ is exchanged and the rest kept, so moving from
    // Alibaba Cloud to the official host also removes openwrt/ from the path.
    const Case cases[] = {
        {"from the factory list", feeds("https://downloads.openwrt.org/"), feeds(kTsinghua),
         R"({"softSourceIdentity":"Alibaba Cloud"})", softSource("Alibaba Cloud", "阿里云", aliyun), feeds(aliyun)},
        {"to the official host drops the openwrt folder", feeds(aliyun), feeds(aliyun),
         R"({"softSourceIdentity":"OpenWrtHttp"})",
         softSource("OpenWrtHttp", "OpenWRT(HTTP)", "http://downloads.openwrt.org/"),
         feeds("http://downloads.openwrt.org/")},
        {"without a factory list the current one is rewritten", "", feeds(kTsinghua),
         R"({"softSourceIdentity":"Alibaba Cloud"})", softSource("Alibaba Cloud", "阿里云", aliyun), feeds(aliyun)},
        {"with neither list", "", "", R"({"softSourceIdentity":"Alibaba Cloud"})", "error: 修改软件源失败", ""},
        {"an identity of no row", "", feeds(kTsinghua), R"({"softSourceIdentity":"Mars"})",
         "error: 没有获取到对应的软件源", feeds(kTsinghua)},
        {"identities match with case", "", feeds(kTsinghua), R"({"softSourceIdentity":"tsinghua"})",
         "error: 没有获取到对应的软件源", feeds(kTsinghua)},
        {"an empty identity", "", feeds(kTsinghua), "{}", "error: 没有获取到对应的软件源", feeds(kTsinghua)},
        {"a body that does not decode", "", feeds(kTsinghua), R"({"softSourceIdentity":1})", "error: 请求解析失败",
         feeds(kTsinghua)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree fx;
        if (!c.factory.empty()) fx.write("/rom/etc/opkg/distfeeds.conf", c.factory);
        if (!c.current.empty()) fx.write("/etc/opkg/distfeeds.conf", c.current);
        platform::io::StringReader body(c.body);
        EXPECT_EQ(reply(service::GuidePostSoftSource(platform::Context::background(), body)), c.want);
        if (!c.list.empty()) {
            EXPECT_EQ(fx.read("/etc/opkg/distfeeds.conf"), c.list);
        }
    }
}

TEST(ReplaceOpkg, KeepsTheListsModeAndGivesANewOne0644) {
    FixtureTree fx;
    fx.write("/rom/etc/opkg/distfeeds.conf", feeds("https://downloads.openwrt.org/"));
    // The content comes from the factory list, yet the result must keep the mode of the file it
    // replaces, here 0600.
    fx.write("/etc/opkg/distfeeds.conf", feeds(kTsinghua), 0600);
    // The arguments are the new base, the preferred source and the list to write; a false result
    // means success.
    ASSERT_FALSE(service::replaceOpkg(kTsinghua, "/rom/etc/opkg/distfeeds.conf", "/etc/opkg/distfeeds.conf"));
    struct stat st {};
    ASSERT_EQ(::stat(fx.path("/etc/opkg/distfeeds.conf").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A fixed umask makes the expected mode independent of the environment the tests start in; 022
    // takes nothing away from 0644. It is restored before the fatal assertions, which could return
    // early.
    const mode_t old = ::umask(022);
    auto made = service::replaceOpkg(kTsinghua, "/rom/etc/opkg/distfeeds.conf", "/etc/opkg/new.conf");
    ::umask(old);
    ASSERT_FALSE(made);
    ASSERT_EQ(::stat(fx.path("/etc/opkg/new.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(fx.read("/etc/opkg/new.conf"), feeds(kTsinghua));
}

TEST(ReplaceOpkg, TakesTheBaseLiterally) {
    FixtureTree fx;
    fx.write("/etc/opkg/distfeeds.conf", "src/gz a_base http://downloads.openwrt.org/releases/x\n");
    // In a regular expression replacement \1 and & can stand for matched text; here both must
    // reach the file unchanged. The source /rom/none is not there, so the list is rewritten from
    // its own content, with releases/x kept.
    ASSERT_FALSE(service::replaceOpkg(R"(https://m\1&.test/openwrt/)", "/rom/none", "/etc/opkg/distfeeds.conf"));
    EXPECT_EQ(fx.read("/etc/opkg/distfeeds.conf"), "src/gz a_base https://m\\1&.test/openwrt/releases/x\n");
}

}  // namespace
