// The tracker list: typed lists split, and the public list fetched over verified TLS from
// a loopback server that answers, refuses, or stalls.
#include "service/guide/tracker_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "service/guide/download_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"
#include "support/test_tls.h"
#include "utils/settings.h"

namespace {

using Trackers = std::vector<std::string>;

// A piece ends at a comma, a CR or an LF, so CRLF yields an empty piece that is dropped. Blanks
// around a piece are trimmed before the check for emptiness: in the fourth case `,, ,` adds
// nothing, and the lone CRs still separate a:1 from b:2.
TEST(SplitTrackers, AtLineBreaksAndCommasWithoutEmptyPieces) {
    const std::pair<const char*, Trackers> cases[] = {
        {"udp://a:1/announce", {"udp://a:1/announce"}},
        {"udp://a:1,udp://b:2", {"udp://a:1", "udp://b:2"}},
        {"udp://a:1\r\n\r\nudp://b:2\n\nhttp://c/announce\n", {"udp://a:1", "udp://b:2", "http://c/announce"}},
        {" \t udp://a:1 \t,, ,\r\rudp://b:2  ", {"udp://a:1", "udp://b:2"}},
        {"", {}},
        {",\r\n, \n", {}},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(service::splitTrackers(text), want);
    }
}

// A server per reply file: ./best_aria2.txt holds the whole reply, or is a FIFO that
// nobody writes, so the reply never comes.
class TrackerFetch : public ::testing::Test {
protected:
    // One CA serves the whole suite. The servers are built from it and keep their files below its
    // directory, so it has to outlive each of them; every server is a local of a test body and is
    // gone before the suite is torn down.
    static void SetUpTestSuite() { ca_ = new testsupport::TestCa; }
    static void TearDownTestSuite() { delete ca_; }

    // The source is a process-wide setting. Without this, later tests would fetch from a port
    // whose server has gone.
    void TearDown() override { utils::setTrackerListSource(saved_); }

    // Serves `reply` (null: stalls) and points the setting at it.
    std::unique_ptr<testsupport::TlsServer> serve(const std::string& name, const char* reply, bool trusted = true) {
        // The directory stays as long as the CA does, so each call needs a name of its own: mkfifo
        // does not replace a file left under the same path.
        const std::string dir = ca_->dir() + "/" + name;
        std::filesystem::create_directory(dir);
        if (reply) {
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the reply is complete on disk before the server starts.
            std::ofstream(dir + "/best_aria2.txt") << reply;
        } else {
            ::mkfifo((dir + "/best_aria2.txt").c_str(), 0600);
        }
        auto server = std::make_unique<testsupport::TlsServer>(*ca_, dir, std::vector<std::string>{"-HTTP"});
        // The port is known only once the server runs, so the setting comes last. An untrusted
        // case differs in one thing, that no CA file is named.
        utils::setTrackerListSource(
            {"localhost:" + std::to_string(server->port()), trusted ? ca_->caFile() : std::string()});
        return server;
    }

    static inline testsupport::TestCa* ca_ = nullptr;
    // Read while the fixture is constructed, before a test body can call serve() and change the
    // setting.
    utils::TrackerListSource saved_ = utils::trackerListSource();
};

TEST_F(TrackerFetch, OnlyATrustedWholeOkReplyIsUsed) {
    using namespace std::chrono;
    // The five cases share this one message, so a caller cannot tell a 404 from a timeout or a
    // failed handshake.
    const std::string failed = std::string("error: ") + service::kTrackerListFailed;
    // The body is the limit in 'u' characters plus a line break, one byte over. The string must
    // outlive the table, which keeps only its c_str().
    const std::string big = "HTTP/1.0 200 OK\r\n\r\n" + std::string(service::kTrackerListMaxBytes, 'u') + "\n";
    struct Case {
        const char* name;
        const char* reply;  // null: never answered
        bool trusted;
        std::string want;
    };
    // The good reply also shows the filtering: its blank line and the line with the control
    // character \x01 are left out, and the two trackers remain. The 404 carries a body that would
    // parse, so it is the status that rejects it.
    const Case cases[] = {
        {"ok", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nudp://a:1/announce\n\nudp://b:2/announce\n\x01x\n",
         true, R"(["udp://a:1/announce","udp://b:2/announce"])"},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\nudp://not-a-tracker\n", true, failed},
        {"too long", big.c_str(), true, failed},
        {"not trusted", "HTTP/1.0 200 OK\r\n\r\nudp://a:1\n", false, failed},
        {"stalled", nullptr, true, failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = serve(c.name, c.reply, c.trusted);
        auto start = steady_clock::now();
        auto got = service::fetchTrackerList(platform::Context::background());
        auto took = steady_clock::now() - start;
        EXPECT_EQ(testsupport::reply(got), c.want);
        // The upper bound is far above the 2 s limit so that a slow machine does not fail the
        // test, yet it still catches a fetch that hangs.
        EXPECT_LT(took, 10s) << "the fetch gives up after 2 s";
        // Only the stalled case has to use up its time; 1900 ms leaves a little slack below the 2
        // s. The other cases may fail at once.
        if (!c.reply) {
            EXPECT_GE(took, 1900ms);
        }
    }
}

// Without typed trackers the fetched ones are stored; a failed fetch stages nothing.
TEST_F(TrackerFetch, TheAria2SetUpStoresTheFetchedList) {
    const char* body = R"({"downloadPath":"/mnt/sda1/dl","configPath":"/etc/aria2"})";
    // The two rounds send the same body and differ only in the server's reply, so the difference
    // in scripts comes from the fetch alone.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "fetched" : "not found");
        auto server = serve(ok ? "set-up-ok" : "set-up-404", ok ? "HTTP/1.0 200 OK\r\n\r\nudp://a:1\r\nudp://b:2\r\n"
                                                                : "HTTP/1.0 404 Not Found\r\n\r\n");
        testsupport::FixtureTree tree;
        tree.mkdir("/mnt/sda1/dl");
        testsupport::FakeExecutor fake;
        // Every command succeeds, so an error in the second round can only come from the fetch.
        fake.on([](const platform::exec::Command&) { return true; }, testsupport::Reply{});
        testsupport::Body b(body);
        auto got = testsupport::reply(service::GuideInitAria2(platform::Context::background(), b));
        std::string uci;
        for (const auto& s : fake.scripts()) {
            // Keeps the commands that touch lists and passes over the rest of the set-up, so that
            // other settings can change without breaking this test.
            if (s.starts_with("uci delete") || s.starts_with("uci add_list")) uci += s + "\n";
        }
        if (ok) {
            EXPECT_EQ(got, "ok");
            // The delete comes first because add_list appends: without it, trackers from an
            // earlier set-up would stay in front of the new ones.
            EXPECT_EQ(uci,
                      "uci delete aria2.main.bt_tracker\nuci add_list aria2.main.bt_tracker='udp://a:1'\n"
                      "uci add_list aria2.main.bt_tracker='udp://b:2'\n");
        } else {
            EXPECT_EQ(got, std::string("error: ") + service::kTrackerListFailed);
            // The fetch runs after the folder is made and before the first uci command, so a
            // failure leaves the configuration untouched.
            EXPECT_EQ(fake.scripts().size(), 1u) << "only the folder was made";
        }
    }
}

}  // namespace
