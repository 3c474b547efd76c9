// The generic option routes and the global folders against the fake uci on a
// fixture tree: what the pages send ends up in /etc/config/tarnvale, unchanged.
#include "service/apps/own_config.h"

#include <gtest/gtest.h>

#include "fake_tools.h"
#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "uci/tree.h"

namespace {

using platform::Context;
using platform::io::StringReader;

constexpr const char* kConfig =
    "config tarnvale 'main'\n"
    "\toption setup '1'\n"
    "\toption spaced 'a b'\n"
    "\tlist one 'only'\n"
    "\tlist many 'x'\n"
    "\tlist many 'y'\n"
    "\toption main_dir '/mnt/home'\n"
    "\toption pub_dir '/mnt/pub'\n";

class OwnConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servicetest::FakeToolsExecutor::available())
            << "build the fake_uci target first: " << servicetest::fakeBin();
        fx.write("/etc/config/tarnvale", kConfig);
    }

    platform::Result<models::TarnvaleConfigResponse> get(const std::string& body) {
        StringReader r(body);
        return service::TarnvaleGetConfig(Context::background(), r);
    }
    platform::Error set(const std::string& body) {
        StringReader r(body);
        return service::TarnvaleSetConfig(Context::background(), r);
    }
    // The values as read back, or the error's text.
    std::string readBack(const std::string& key) {
        auto r = get(R"({"key":")" + key + R"("})");
        if (!r) return r.error().message();
        return *platform::json::marshal(*r->Result);
    }

    testsupport::FixtureTree fx;
    servicetest::FakeToolsExecutor tools{fx};
};

TEST_F(OwnConfigTest, GetReadsOptionsAndLists) {
    struct Case {
        const char* key;
        const char* want;
    } cases[] = {
        {"setup", R"({"key":"setup","type":"option","values":["1"]})"},
        {"one", R"({"key":"one","type":"option","values":["only"]})"},  // a one-element list reads as an option
        {"many", R"({"key":"many","type":"list","values":["x","y"]})"},
        {"spaced", "没有对应的值"},  // a value with a blank does not match
        {"absent", "获取信息失败"},
        {"a;b", "获取信息失败"},  // not an option name: never reaches the shell
    };
    for (const auto& c : cases) EXPECT_EQ(readBack(c.key), c.want) << c.key;
}

TEST_F(OwnConfigTest, SetAppendsToListsAndOverwritesOptions) {
    ASSERT_FALSE(set(R"({"key":"many","type":"list","values":["a","b"]})"));
    EXPECT_EQ(readBack("many"), R"({"key":"many","type":"list","values":["x","y","a","b"]})");
    ASSERT_FALSE(set(R"({"key":"setup","type":"option","values":["a","b"]})"));
    EXPECT_EQ(readBack("setup"), R"({"key":"setup","type":"option","values":["b"]})");
    // Quotes, dollars and back-quotes are stored as sent and run nothing.
    const std::string hostile = "it's$(touch " + fx.path("/pwned") + ")`touch " + fx.path("/pwned2") + "`";
    models::TarnvaleConfigRequest req{.Key = "odd", .Values = {hostile}};
    ASSERT_FALSE(set(*platform::json::marshal(req)));
    ASSERT_FALSE(uci::LoadConfig("tarnvale", true)) << fx.read("/etc/config/tarnvale");
    EXPECT_EQ(uci::GetLast("tarnvale", "main", "odd").value_or(""), hostile) << fx.read("/etc/config/tarnvale");
    EXPECT_FALSE(std::filesystem::exists(fx.path("/pwned")));
    EXPECT_FALSE(std::filesystem::exists(fx.path("/pwned2")));
}

TEST_F(OwnConfigTest, SetAndDeleteFailures) {
    EXPECT_EQ(set(R"({"key":"bad key","values":["1"]})").message(), "设置失败");
    StringReader missing(R"({"key":"absent"})");
    EXPECT_EQ(service::TarnvaleDeleteConfig(Context::background(), missing).message(), "删除失败");
    StringReader present(R"({"key":"setup"})");
    EXPECT_FALSE(service::TarnvaleDeleteConfig(Context::background(), present));
    EXPECT_EQ(readBack("setup"), "获取信息失败");
    EXPECT_TRUE(set("{"));  // decoding errors come back as they are
}

// bash drops a NUL from its script: "a\0';touch X;'" would be stored as "a';touch X;'". Values
// with control bytes are refused before anything runs, and the stored values stay.
TEST_F(OwnConfigTest, ValuesWithControlBytesAreRefused) {
    const std::string before = fx.read("/etc/config/tarnvale");
    const std::string hostile[] = {std::string("a\0';touch x;'", 14), std::string("\0", 1), "a\nb", "tab\tbed"};
    for (const auto& value : hostile) {
        for (const char* type : {"option", "list"}) {
            SCOPED_TRACE(testing::PrintToString(value) + " " + type);
            models::TarnvaleConfigRequest req{.Key = "setup", .Type = type, .Values = {"ok", value}};
            EXPECT_EQ(set(*platform::json::marshal(req)).message(), "设置失败");
        }
    }
    // The folders' batch carries a tab, but no NUL or line break.
    for (const auto& value : {hostile[0], hostile[1], hostile[2]}) {
        models::GlobalFolders folders{.Home = value};
        StringReader body(*platform::json::marshal(folders));
        EXPECT_EQ(service::GlobalFoldersPostConfig(Context::background(), body).message(), "设置失败");
    }
    EXPECT_EQ(fx.read("/etc/config/tarnvale"), before);
    EXPECT_EQ(readBack("setup"), R"({"key":"setup","type":"option","values":["1"]})");
}

TEST_F(OwnConfigTest, FoldersReadAndPost) {
    auto got = service::GlobalFoldersGetConfig(Context::background());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*platform::json::marshal(*got), R"({"result":{"home":"/mnt/home","public":"/mnt/pub"}})");

    StringReader body(R"({"home":"/mnt/new home"})");
    ASSERT_FALSE(service::GlobalFoldersPostConfig(Context::background(), body));
    std::string file = fx.read("/etc/config/tarnvale");
    EXPECT_NE(file.find("option main_dir '/mnt/new home'"), std::string::npos) << file;
    for (const char* emptied : {"conf_dir", "pub_dir", "dl_dir", "tmp_dir"})
        EXPECT_NE(file.find(std::string("option ") + emptied + " ''"), std::string::npos) << emptied << "\n" << file;
    // A folder with a blank is not read back.
    got = service::GlobalFoldersGetConfig(Context::background());
    ASSERT_TRUE(got);
    EXPECT_EQ(*platform::json::marshal(*got), R"({"result":{}})");
}

TEST(OwnConfigMissing, FolderAndSetRoutesRefuse) {
    testsupport::FixtureTree fx;
    testsupport::FakeExecutor exec;  // nothing may run
    StringReader body(R"({"home":"/x"})");
    EXPECT_EQ(service::GlobalFoldersPostConfig(Context::background(), body).message(), "无法访问/etc/config/tarnvale");
    EXPECT_EQ(service::GlobalFoldersGetConfig(Context::background()).error().message(), "无法访问/etc/config/tarnvale");
    StringReader set(R"({"key":"setup","values":["1"]})");
    EXPECT_EQ(service::TarnvaleSetConfig(Context::background(), set).message(), "无法访问/etc/config/tarnvale");
}

}  // namespace
