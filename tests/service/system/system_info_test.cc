/*
 * Checks the version, time and memory replies built from what ubus prints, with no real ubus run.
 * A table case pairs one canned answer with the exact JSON or error text expected; expectReplies
 * feeds the answer to a FakeExecutor, calls the service function and compares the result through
 * replyOf. Because success and failure both become one string, a single table can hold both kinds.
 * Cases that need another exit status or a different outer object have tests of their own.
 */
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/system/system_memory.h"
#include "service/system/system_time.h"
#include "service/system/system_version.h"
#include "support/fake_executor.h"

namespace {

using platform::Context;
using testsupport::FakeExecutor;
using testsupport::Reply;

// The fake is given the whole argument list, so these words and their order must match what the
// service runs.
const std::vector<std::string> kBoard = {"ubus", "-S", "call", "system", "board"};
const std::vector<std::string> kInfo = {"ubus", "-S", "call", "system", "info"};

// The reply as the route writes it, or the error text.
template <class R>
std::string replyOf(const platform::Result<R>& r) {
    // The prefix keeps an error apart from a reply, which is JSON text and starts with a brace
    // here.
    if (!r) return "error: " + r.error().message();
    return platform::json::marshal(*r).value();
}

// One ubus answer and the reply it must give.
struct Case {
    const char* name;
    std::string answer;
    std::string reply;
};

// Each case's answer given to the `call` (wrapped in `before` and `after`), then `op`.
template <class Op>
void expectReplies(const std::vector<std::string>& call, const std::vector<Case>& cases, Op op,
                   const std::string& before = "", const std::string& after = "") {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case keeps the answer of an earlier case from serving a later one.
        FakeExecutor fake;
        // The memory cases list only the inner object: {"total":0,"available":0} is put between
        // the two wrappers and becomes the "memory" member of a full info answer.
        fake.onArgs(call, Reply{before + c.answer + after});
        EXPECT_EQ(replyOf(op(Context::background())), c.reply);
    }
}

// The model is replaced only if it is exactly the doubled default string and the target is x86;
// either condition alone leaves it as it is. Without a release object the firmwareVersion member
// is left out and the call still succeeds. The "tarnvale" value does not come from the ubus
// answer, so all five expected replies must change when the service's value does.
TEST(SystemVersion, Replies) {
    expectReplies(
        kBoard,
        {
            {"x86 board without a vendor model",
             R"({"kernel":"5.15.137","hostname":"r","model":"Default string Default string",
             "release":{"distribution":"OpenWrt","description":"OpenWrt 23.05.2 r23630","target":"x86/64"}})",
             R"({"result":{"firmwareVersion":"OpenWrt 23.05.2 r23630","kernelVersion":"5.15.137","model":"x86 Generic","tarnvale":"0.11.13"}})"},
            {"only the doubled default string is rewritten",
             R"({"kernel":"5.15.137","model":"Default string","release":{"description":"d","target":"x86/64"}})",
             R"({"result":{"firmwareVersion":"d","kernelVersion":"5.15.137","model":"Default string","tarnvale":"0.11.13"}})"},
            {"and only on x86",
             R"({"kernel":"6.1","model":"Default string Default string","release":{"description":"d","target":"mediatek/filogic"}})",
             R"({"result":{"firmwareVersion":"d","kernelVersion":"6.1","model":"Default string Default string","tarnvale":"0.11.13"}})"},
            {"an ARM board, characters HTML would read escaped",
             R"({"kernel":"5.4.238","model":"Box <R2> & co","release":{"description":"OpenWrt 21.02","target":"rockchip/armv8"}})",
             R"({"result":{"firmwareVersion":"OpenWrt 21.02","kernelVersion":"5.4.238","model":"Box \u003cR2\u003e \u0026 co","tarnvale":"0.11.13"}})"},
            {"no release object", R"({"kernel":"5.4","model":"m"})",
             R"({"result":{"kernelVersion":"5.4","model":"m","tarnvale":"0.11.13"}})"},
        },
        service::SystemVersion);
}

TEST(SystemVersion, UbusFailureIsTheError) {
    FakeExecutor fake;
    // The error carries the exit status alone; the text on stderr does not reach the caller.
    fake.onArgs(kBoard, Reply{"", "Command failed: Not found\n", 4});
    EXPECT_EQ(replyOf(service::SystemVersion(Context::background())), "error: exit status 4");
}

// 90061 seconds are 86400+3600+60+1, hence "1d 1h 1m 1s " with its trailing space, while 59 shows
// no larger units. 1e30 is a valid JSON number but does not fit a 64-bit count, so it is refused
// like text. An array has no members, so the first one looked up, localtime, is reported missing.
TEST(SystemTime, Replies) {
    expectReplies(kInfo,
                  {
                      {"the epoch itself", R"({"localtime":0,"uptime":59})",
                       R"({"result":{"localtime":"1970-01-01 00:00:00","uptime":59,"uptimeHuman":"59s "}})"},
                      {"no zone conversion, uptime in units", R"({"localtime":1709251199,"uptime":90061,"memory":{}})",
                       R"({"result":{"localtime":"2024-02-29 23:59:59","uptime":90061,"uptimeHuman":"1d 1h 1m 1s "}})"},
                      {"a fraction is truncated", R"({"localtime":0.5,"uptime":59.9})",
                       R"({"result":{"localtime":"1970-01-01 00:00:00","uptime":59,"uptimeHuman":"59s "}})"},
                      {"a number past any count", R"({"localtime":1e30,"uptime":1})",
                       "error: system info: localtime is not a number"},
                      {"missing uptime", R"({"localtime":1})", "error: system info: uptime is missing"},
                      {"localtime that is not a number", R"({"localtime":"now","uptime":1})",
                       "error: system info: localtime is not a number"},
                      {"an answer that is no object", R"([1,2])", "error: system info: localtime is missing"},
                  },
                  service::SystemTime);
}

TEST(SystemTime, FormatsDatesOutsideTheUsualRange) {
    EXPECT_EQ(service::formatLocaltime(951782400), "2000-02-29 00:00:00");
    // Times before 1970 must round down to the earlier day; cutting towards zero would put -1 on
    // 1970-01-01.
    EXPECT_EQ(service::formatLocaltime(-1), "1969-12-31 23:59:59");
    // The last second of the year 9999 needs more than 32 bits.
    EXPECT_EQ(service::formatLocaltime(253402300799), "9999-12-31 23:59:59");
}

// Megabytes are cut but the percentage is not: 536870911 bytes are just under 512 MB and give
// 511MB, yet 49.99 % becomes 50. In the second case the three parts add up to 136314880 bytes,
// which is 130MB and 50.78 %, shown as 51. A percentage of 0 is left out of the reply. The
// fallback sum is used only when the available member is absent, so a 0 or a null there still
// counts as present.
TEST(SystemMemeryStatus, Replies) {
    expectReplies(
        kInfo,
        {
            {"available as reported", R"({"total":1073741824,"free":1,"available":536870911,"buffered":2,"cached":3})",
             R"({"result":{"available":"511MB","availablePercentage":50,"total":"1024MB"}})"},
            {"no available count: free, buffered and cached",
             R"({"total":268435456,"free":104857600,"buffered":10485760,"cached":20971520})",
             R"({"result":{"available":"130MB","availablePercentage":51,"total":"256MB"}})"},
            {"an available count of 0 is used", R"({"total":268435456,"free":104857600,"available":0})",
             R"({"result":{"available":"0MB","total":"256MB"}})"},
            {"an empty total divides nothing", R"({"total":0,"available":0})",
             R"({"result":{"available":"0MB","total":"0MB"}})"},
            {"missing total", R"({"free":1,"buffered":1,"cached":1})", "error: system info: memory.total is missing"},
            {"a part of the sum missing", R"({"total":1,"free":1,"cached":1})",
             "error: system info: memory.buffered is missing"},
            {"a null available is read, not skipped",
             R"({"total":1,"available":null,"free":1,"buffered":1,"cached":1})",
             "error: system info: memory.available is not a number"},
        },
        service::SystemMemeryStatus, R"({"localtime":1,"uptime":1,"memory":)", "}");
}

TEST(SystemMemeryStatus, MissingMemoryAndUbusFailure) {
    {
        // The inner block ends this fake before the next one is set up.
        FakeExecutor fake;
        fake.onArgs(kInfo, Reply{R"({"localtime":1,"uptime":1})"});
        EXPECT_EQ(replyOf(service::SystemMemeryStatus(Context::background())), "error: system info: memory is missing");
    }
    FakeExecutor fake;
    fake.onArgs(kInfo, Reply{"", "", 7});
    EXPECT_EQ(replyOf(service::SystemMemeryStatus(Context::background())), "error: exit status 7");
}

}  // namespace
