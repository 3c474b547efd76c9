// The guest Wi-Fi key: each router makes its own on first use and keeps it in the program's
// settings; a configured key or one already kept is used as it is.
#include "service/wifi/guest_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "support/background.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "utils/settings.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

// The default key setting as this router leaves it: none.
struct NoConfiguredKey {
    std::string saved = utils::defaultWifiKey();
    NoConfiguredKey() { utils::setDefaultWifiKey(""); }
    ~NoConfiguredKey() { utils::setDefaultWifiKey(saved); }
};

const char* kOwnConfig = "config tarnvale 'main'\n\toption setup '1'\n";

TEST(GuestKey, EachRouterMakesItsOwnAndKeepsIt) {
    NoConfiguredKey none;
    std::set<std::string> keys;
    for (int router = 0; router < 4; ++router) {
        SCOPED_TRACE(router);
        FixtureTree fx;
        fx.write("/etc/config/tarnvale", kOwnConfig);
        FakeExecutor fake;
        fake.on([](const platform::exec::Command&) { return true; }, Reply{});
        std::string key = service::wifi::guestKey(testsupport::kBg);
        EXPECT_GE(key.size(), 12u);
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            << key;
        EXPECT_NE(key, "orvane88");
        EXPECT_EQ(fake.scripts(),
                  std::vector<std::string>{"uci set tarnvale.main.guest_key='" + key + "'\nuci commit tarnvale\n"});
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 4u) << "no two routers share a key";
}

TEST(GuestKey, AKeptOrConfiguredKeyIsUsedAsItIs) {
    struct Case {
        const char* name;
        std::string configured;  // the default key setting
        std::string config;      // /etc/config/tarnvale
        std::string want;
    };
    const Case cases[] = {
        {"kept in the settings", "", std::string(kOwnConfig) + "\toption guest_key 'Kept0123456789ab'\n",
         "Kept0123456789ab"},
        {"configured for every router", "configured1", kOwnConfig, "configured1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoConfiguredKey none;
        utils::setDefaultWifiKey(c.configured);
        FixtureTree fx;
        fx.write("/etc/config/tarnvale", c.config);
        FakeExecutor fake;  // no rule: nothing may run
        EXPECT_EQ(service::wifi::guestKey(testsupport::kBg), c.want);
        EXPECT_TRUE(fake.scripts().empty());
    }
}

}  // namespace
