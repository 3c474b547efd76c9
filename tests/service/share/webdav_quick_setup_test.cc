// The one-step WebDAV set-up: the credentials in one batch, the restart whose result does
// not matter, and the address only once the server has a port.
#include "service/share/webdav_quick_setup.h"

#include <gtest/gtest.h>

#include "share_machine.h"
#include "support/background.h"
#include "uci/tree.h"

namespace {

using namespace sharetest;

// Sends the one-step WebDAV request to a test router and compares both the reply and the commands
// run, in order. The tests cover a full run with and without a configured port, then the refusals
// and a failing batch. This request is shared by the successful runs and the failing batch; its
// password has a quote and a dollar sign, so it checks the shell quoting as well.
const char* kRequest = R"({"rootPath":"/mnt/sda1","username":"web","password":"it's $HOME"})";

TEST(WebdavQuickSetup, BatchRestartAndAddress) {
    // Without listen_port the reply leaves the webdavUrl key out altogether instead of giving an
    // address with no port.
    struct Case {
        const char* gowebdav;
        const char* reply;
    } cases[] = {
        {"config gowebdav 'config'\n\toption listen_port '6086'\n",
         R"({"result":{"username":"web","webdavUrl":"http://192.168.8.1:6086"}})"},
        {"config gowebdav 'config'\n", R"({"result":{"username":"web"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gowebdav);
        Router router;
        router.tree.write("/etc/config/gowebdav", c.gowebdav);
        router.answerDump("192.168.8.1");
        // The restart exits with 1, yet the expected replies below are successes.
        router.fake.onScript("/etc/init.d/gowebdav restart", Reply{"", "", 1});  // does not matter
        router.answerTheRest();
        (void)uci::LoadConfig("gowebdav", true);  // as the store has it when the request comes
        Body body(kRequest);
        EXPECT_EQ(reply(service::NasServiceWebdavCreate(kBg, body)), c.reply);
        EXPECT_EQ(router.ran(), (Lines{"uci -q batch <<-'EOF' > /dev/null\n"
                                       "set gowebdav.config.root_dir='/mnt/sda1'\n"
                                       "set gowebdav.config.enable=1\n"
                                       "set gowebdav.config.username='web'\n"
                                       "set gowebdav.config.password='it'\\''s $HOME'\n"
                                       "set gowebdav.config.allow_wan=1\n"
                                       "commit gowebdav\n"
                                       "EOF\n\n",
                                       "/etc/init.d/gowebdav restart", "ubus -S call network.interface dump"}));
    }
}

TEST(WebdavQuickSetup, RefusalsAndAFailedBatch) {
    struct Case {
        const char* body;
        const char* reply;
        // The number of commands expected. Refusals stop before the first one; a failing batch
        // counts 1, as neither the restart nor the dump may follow it.
        size_t ran;
    } cases[] = {
        {R"({"rootPath":"/mnt/sda1","username":"web"})", "error: param missing", 0},
        {R"({"username":"web","password":"pw"})", "error: param missing", 0},
        {R"({"rootPath":"/mnt/sda1","username":"web\nx","password":"pw"})", "error: invalid params", 0},
        {kRequest, "error: exit status 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Router router;
        router.fake.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 1});
        Body body(c.body);
        EXPECT_EQ(reply(service::NasServiceWebdavCreate(kBg, body)), c.reply);
        EXPECT_EQ(router.ran().size(), c.ran);
    }
}

}  // namespace
