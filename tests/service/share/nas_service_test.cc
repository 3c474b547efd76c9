// The quick-sharing page's state and the remote-file service switch.
#include <gtest/gtest.h>

#include "service/share/melkory_switch.h"
#include "service/share/nas_service_status.h"
#include "share_machine.h"
#include "support/background.h"

namespace {

using namespace sharetest;

// Checks what the status calls report and which commands the service switch runs, against a
// fixture router with recorded commands. Each test first writes configuration files and registers
// scripted answers, then calls the service and compares its JSON or error text. The status tests
// take the WebDAV and Samba parts from files in the tree and the melkory part from answers to uci
// get. The switch tests go further and compare the recorded commands, so both their order and the
// point where a failure ends the run are fixed.
const char* kGowebdav =
    "config gowebdav 'config'\n\toption root_dir '/mnt/sda1'\n\toption listen_port '6086'\n"
    "\toption username 'web'\n\toption password ''\n";

TEST(NasServiceStatus, SharesWebdavAndTheRemoteFileService) {
    struct Case {
        // The service counts as enabled here with the ten characters 0123456789 and the program in
        // place. Nine characters, or ten without /usr/sbin/melkory, give an empty object.
        const char* preconfig;  // the output of uci get
        bool installed;
        const char* melkory;
    } cases[] = {
        {"0123456789\n", true, R"({"enabel":true,"port":"8899"})"},
        {"012345678\n", true, "{}"},
        {"0123456789\n", false, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preconfig + std::string(c.installed ? " installed" : ""));
        Router router;
        router.tree.write("/etc/config/gowebdav", kGowebdav);
        if (c.installed) router.tree.write("/usr/sbin/melkory", "", 0755);
        router.fake.onScript("uci get melkory.@melkory[0].preconfig", Reply{c.preconfig});
        // The answer is split over two lines to show that line feeds inside it are dropped as well
        // as the last one: 88, 99 becomes port 8899.
        router.fake.onScript("uci get melkory.@melkory[0].port", Reply{"88\n99\n"});
        // The Samba share comes from the configuration that Router writes itself. The option
        // password of kGowebdav does not appear in the reply.
        EXPECT_EQ(reply(service::NasServiceStatus(kBg)),
                  std::string(R"({"result":{"melkory":)") + c.melkory +
                      R"(,"sambas":[{"path":"/mnt/sda1/music","shareName":"music"}],)"
                      R"("webdav":{"path":"/mnt/sda1","port":"6086","username":"web"}}})");
    }
}

TEST(NasServiceStatus, NothingSetUpIsNoFailure) {
    Router router;
    router.tree.write("/etc/config/samba4", "");
    router.tree.write("/etc/config/gowebdav", "");
    // Every command fails with status 1, as uci get does for an entry that does not exist. The
    // replies must still be results with empty parts, not errors.
    router.fake.on([](const platform::exec::Command&) { return true; }, Reply{"", "uci: Entry not found", 1});
    EXPECT_EQ(reply(service::NasServiceStatus(kBg)), R"({"result":{"melkory":{},"sambas":[],"webdav":{}}})");
    EXPECT_EQ(reply(service::NasServiceWebdavStatus(kBg)), R"({"result":{}})");

    // The same router gets a filled file after the empty one was read, so the second call has to
    // see the new content.
    router.tree.write("/etc/config/gowebdav", kGowebdav);
    EXPECT_EQ(reply(service::NasServiceWebdavStatus(kBg)),
              R"({"result":{"path":"/mnt/sda1","port":"6086","username":"web"}})");
}

TEST(MelkoryEnable, SwitchesOnOnlyWhenOff) {
    struct Case {
        const char* enabled;
        // An enabled value of 1 goes straight on to the port question, while 0 puts the switching
        // script between the two questions.
        Lines ran;
    } cases[] = {
        {"1\n", {"uci get melkory.@melkory[0].enabled", "uci get melkory.@melkory[0].port"}},
        {"0\n",
         {"uci get melkory.@melkory[0].enabled",
          "set -e\nuci set melkory.@melkory[0].enabled=1\nuci commit melkory\n/etc/init.d/melkory restart",
          "uci get melkory.@melkory[0].port"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled);
        Router router;
        router.fake.onScript("uci get melkory.@melkory[0].enabled", Reply{c.enabled});
        router.fake.onScript("uci get melkory.@melkory[0].port", Reply{"8899\n"});
        router.answerTheRest();
        EXPECT_EQ(reply(service::NasServiceMelkoryEnable(kBg)), R"({"result":{"port":"8899"}})");
        EXPECT_EQ(router.ran(), c.ran);
    }
}

TEST(MelkoryEnable, EachFailingStepIsTheError) {
    struct Case {
        const char* failing;  // the script that fails with status 1
        // The count includes the failing command: 2 means the enabled question and the switching
        // script ran, and the port was not asked for.
        size_t ran;
    } cases[] = {
        {"uci get melkory.@melkory[0].enabled", 1},
        {"set -e\nuci set melkory.@melkory[0].enabled=1\nuci commit melkory\n/etc/init.d/melkory restart\n", 2},
        {"uci get melkory.@melkory[0].port", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        Router router;
        // Earlier rules win, so the failing one has to be registered before the answer 0 below;
        // otherwise the first case would get that answer and not fail.
        router.fake.onScript(c.failing, Reply{"", "", 1});
        router.fake.onScript("uci get melkory.@melkory[0].enabled", Reply{"0\n"});
        router.answerTheRest();
        EXPECT_EQ(reply(service::NasServiceMelkoryEnable(kBg)), "error: exit status 1");
        EXPECT_EQ(router.ran().size(), c.ran);
    }
}

}  // namespace
