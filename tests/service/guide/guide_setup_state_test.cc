/*
 * Checks how the guide decides that a device still needs set-up, and what finishing the guide
 * runs. The decision combines options of tarnvale.main with a comparison of the root line in the
 * factory and current shadow files, and that comparison is also tested alone. Replies are compared
 * as text, while the finish test looks at the recorded command.
 */
#include "service/guide/guide_setup_state.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "guide_router.h"
#include "support/background.h"

namespace {

using namespace guidetest;

const std::string kFactoryRoot = "root:$1$factory$abc:19000:0:99999:7:::";
const std::string kChangedRoot = "root:$1$changed$xyz:19500:0:99999:7:::";

TEST(GuideSetupState, ShadowComparison) {
    struct Case {
        const char* name;
        const char* rom;  // null: no factory copy
        std::string current;
        std::string want;
    };
    // Each file contributes its first line that contains root:, wherever the text stands in the
    // line, so chroot:A is compared with chroot:A and the later root:B is ignored. When neither
    // file has such a line the two results are equal, which counts as unchanged.
    const Case cases[] = {
        {"root entry is the factory one", "daemon:*:0:0:99999:7:::\nroot:$1$factory$abc:19000:0:99999:7:::\n",
         "root:$1$factory$abc:19000:0:99999:7:::\ndaemon:*:0:0:99999:7:::\n", "true"},
        {"password changed", "root:$1$factory$abc:19000:0:99999:7:::\n", kChangedRoot + "\n", "false"},
        {"the first line holding root: counts", "x:*:0\nroot:A\nroot:B\n", "root:A\n", "true"},
        {"a line holding root: anywhere", "chroot:A\n", "chroot:A\nroot:B\n", "true"},
        {"no root line in either", "daemon:*\n", "", "true"},
        {"no factory copy", nullptr, kFactoryRoot + "\n", "error: open /rom/etc/shadow: no such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        if (c.rom) router.tree.write("/rom/etc/shadow", c.rom);
        router.tree.write("/etc/shadow", c.current);
        EXPECT_EQ(reply(service::checkNeedSetupFromShadow()), c.want);
    }
    // The constructor writes no shadow file, so leaving the current one out gives the open error.
    Router router;
    router.tree.write("/rom/etc/shadow", kFactoryRoot);
    EXPECT_EQ(reply(service::checkNeedSetupFromShadow()), "error: open /etc/shadow: no such file or directory");
}

TEST(GuideSetupState, NeedSetup) {
    struct Case {
        const char* name;
        std::string main;  // the options of tarnvale.main
        const char* current;
        bool rom;
        std::string want;
    };
    const std::string shown = "\toption show_guide '1'\n";
    // The need is true when show_guide is 1, setup is not 1 and the root lines match; a false
    // value is left out of the reply. A missing factory copy, an error in the comparison itself,
    // ends here as not needed.
    const Case cases[] = {
        {"guide on, factory password", shown, kFactoryRoot.c_str(), true, R"({"result":{"need":true}})"},
        {"guide on, password changed", shown, kChangedRoot.c_str(), true, R"({"result":{}})"},
        {"guide on, no factory copy", shown, kFactoryRoot.c_str(), false, R"({"result":{}})"},
        {"set up already", shown + "\toption setup '1'\n", kFactoryRoot.c_str(), true, R"({"result":{}})"},
        {"setup other than 1", shown + "\toption setup 'yes'\n", kFactoryRoot.c_str(), true,
         R"({"result":{"need":true}})"},
        {"guide off", "\toption show_guide '0'\n", kFactoryRoot.c_str(), true, R"({"result":{}})"},
        {"guide never shown", "", kFactoryRoot.c_str(), true, R"({"result":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/tarnvale", "config tarnvale 'main'\n" + c.main);
        // No radio: an empty package, as the store keeps one it cannot read again from an earlier test.
        router.tree.write("/etc/config/wireless", "");
        if (c.rom) router.tree.write("/rom/etc/shadow", kFactoryRoot + "\n");
        router.tree.write("/etc/shadow", std::string(c.current) + "\n");
        EXPECT_EQ(reply(service::GuideNeedSetup(kBg)), c.want);
        EXPECT_EQ(router.ran(), Lines{}) << "no radio on this router is probed";
    }
}

TEST(GuideSetupState, FinishSetupOnlyWhenTheGuideIsOn) {
    struct Case {
        const char* name;
        std::string main;
        Lines ran;
    };
    // The script appears in full rather than as "commit tarnvale" because its first line is a
    // delete, and ran() shortens only scripts made of commit and event pairs.
    const Case cases[] = {
        {"on", "\toption show_guide '1'\n", {"uci -q del tarnvale.main.show_guide\nuci commit tarnvale"}},
        {"off", "\toption show_guide '0'\n", {}},
        {"never on", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/tarnvale", "config tarnvale 'main'\n" + c.main);
        router.answerTheRest();
        service::GuideFinishSetup(kBg);
        EXPECT_EQ(router.ran(), c.ran);
    }
}

}  // namespace
