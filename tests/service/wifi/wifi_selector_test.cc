/*
 * Tests how a driver is chosen for the board and when that choice is given up. Bare selectors with
 * hand-made candidates show the caching rule, then the registered drivers run against fixture
 * packages to show which one wins. The choice depends on the wireless package loaded at the moment
 * of the call, so a package has to be loaded before select() is asked.
 */
#include "service/wifi/wifi_selector.h"

#include <gtest/gtest.h>

#include "lib/scope_error/scope_err.h"
#include "service/wifi/mtk_wifi.h"
#include "service/wifi/wifi_drivers.h"
#include "wifi_fixture.h"

namespace {

using service::WifiDriver;
using service::WifiSelector;

// A driver that only has to be told apart from another.
WifiDriver makeAny() { return service::NewKV52000Wifi(); }

TEST(WifiSelector, KeepsTheWinnerWhileItFitsAndChoosesAgainWhenItStops) {
    bool firstFits = false, secondFits = true;
    int firstAsked = 0, secondAsked = 0;
    std::vector<WifiDriver> secondGot;
    WifiSelector s;
    // A candidate is handed the cached driver or null. It returns that driver, a new one, or null
    // when it does not fit.
    s.add([&](const WifiDriver& cached) -> WifiDriver {
        ++firstAsked;
        return firstFits ? (cached ? cached : makeAny()) : nullptr;
    });
    s.add([&](const WifiDriver& cached) -> WifiDriver {
        ++secondAsked;
        secondGot.push_back(cached);
        return secondFits ? (cached ? cached : makeAny()) : nullptr;
    });

    WifiDriver a = s.select();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s.select(), a) << "the cached driver is handed back and reused";
    EXPECT_EQ(firstAsked, 1) << "while the cached one fits, the others are not asked";
    ASSERT_EQ(secondGot.size(), 2u);
    EXPECT_EQ(secondGot[0], nullptr);
    EXPECT_EQ(secondGot[1], a);

    secondFits = false;
    EXPECT_EQ(s.select(), nullptr) << "nothing fits";
    firstFits = true;
    WifiDriver b = s.select();
    ASSERT_NE(b, nullptr);
    // The old driver is still held here, so a new one can't share its address. The difference
    // shows that the first candidate was not handed the second's driver.
    EXPECT_NE(b, a);
    EXPECT_EQ(s.select(), b);
    // One from the first select, one from the round where nothing fitted, one when it won and one
    // when its driver was reused.
    EXPECT_EQ(firstAsked, 4);
}

TEST(WifiSelector, EmptyListSelectsNothing) { EXPECT_EQ(WifiSelector().select(), nullptr); }

struct BoardCase {
    const char* name;
    std::string wireless;
    const char* driveType;  // null: no driver fits
};

// The registration order is mt3000, qca, kv5200, and it decides over the order in the package:
// with kKv5200 written before kQca, qca still wins.
TEST(WifiDrivers, EachBoardSelectsItsDriverInRegistrationOrder) {
    const BoardCase cases[] = {
        {"mt3000", wifitest::kMt3000, "mtk_glinet_mt3000"},
        {"kv5200", wifitest::kKv5200, "mtk_kv5200"},
        {"qca", wifitest::kQca, "qcawificfg80211"},
        {"qca and kv5200 radios: qca is registered before", std::string(wifitest::kKv5200) + wifitest::kQca,
         "qcawificfg80211"},
        {"mt3000 and qca radios: the first registered wins",
         std::string(wifitest::kMt3000) + "config wifi-device 'wifi0'\n\toption type 'qcawificfg80211'\n",
         "mtk_glinet_mt3000"},
        {"mt3000 and kv5200 radios", std::string(wifitest::kKv5200) + wifitest::kMt3000, "mtk_glinet_mt3000"},
        {"type compared exactly", "config wifi-device 'mt798111'\n\toption type 'MTK'\n", nullptr},
        {"no fitting radio", wifitest::kNoDriver, nullptr},
        {"empty package", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new selector for each case, so no driver cached by an earlier board is asked first.
        WifiSelector s;
        service::registerWifiDrivers(s);
        wifitest::Router router(c.wireless);
        WifiDriver d = s.select();
        if (!c.driveType) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetDriveType(), c.driveType);
    }
}

// One selector lives through the package changes; a cached driver that no longer fits gives way to
// a new search.
TEST(WifiDrivers, ATypeFlippedBetweenCallsSelectsAnew) {
    WifiSelector s;
    service::registerWifiDrivers(s);
    wifitest::Router router(wifitest::kMt3000);
    WifiDriver mt = s.select();
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(s.select(), mt);

    router.setWireless(wifitest::kKv5200);
    WifiDriver kv = s.select();
    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(kv->GetDriveType(), "mtk_kv5200");
    EXPECT_EQ(s.select(), kv) << "the new winner is cached";

    router.setWireless(wifitest::kQca);
    EXPECT_EQ(s.select()->GetDriveType(), "qcawificfg80211");
    router.setWireless(wifitest::kNoDriver);
    // Finding nothing is not kept as an answer: the next package with a fitting radio is matched
    // again.
    EXPECT_EQ(s.select(), nullptr);
    router.setWireless(wifitest::kMt3000);
    EXPECT_EQ(s.select()->GetDriveType(), "mtk_glinet_mt3000");
}

TEST(CheckHasWireless, ReadsThePackageAgainAndAnswersWhetherADriverFits) {
    wifitest::Router router(wifitest::kMt3000);
    EXPECT_TRUE(service::checkHasWireless());
    // Written behind the store's back: only a forced reload sees it.
    router.tree.write("/etc/config/wireless", wifitest::kNoDriver);
    EXPECT_FALSE(service::checkHasWireless());
    auto d = service::selectedDriver();
    // With no fitting driver the caller gets a ScopeErr, whose code and scope are checked apart
    // from the message.
    ASSERT_FALSE(d);
    const auto* scoped = d.error().as<scope_error::ScopeErr>();
    ASSERT_NE(scoped, nullptr);
    EXPECT_EQ(scoped->Code(), -10001);
    EXPECT_EQ(scoped->Scope(), "wireless");
    EXPECT_EQ(d.error().message(), "wireless not compatible");
}

}  // namespace
