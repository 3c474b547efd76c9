// What the page asks smartctl and the system log for: the commands run, the replies, and the
// requests refused before smartctl runs.
#include "service/storage/smart_outputs.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "support/fake_executor.h"

namespace {

using testsupport::Reply;
using Words = std::vector<std::string>;

using Op = platform::Result<models::SmartTextResponse> (*)(const platform::Context&, platform::io::Reader&);

// Folds success and failure into one string, so a table needs a single expected value for either
// outcome.
std::string reply(const platform::Result<models::SmartTextResponse>& r) {
    return r ? platform::json::marshal(*r).value() : "error: " + r.error().message();
}

// Runs a handler that reads a request body. SmartGetLog takes no body, so its test passes the
// result to reply() directly.
std::string call(Op op, const std::string& body) {
    platform::io::StringReader r(body);
    return reply(op(platform::Context::background(), r));
}

// Each case checks the exact argument list and the reply made from the output and exit status. The
// words are compared one by one, so a device path has to arrive as a single argument and not as
// part of a shell script.
TEST(SmartOutputs, SmartctlRuns) {
    const std::string report = "smartctl 7.3\n\nSMART Self-test log structure revision number 1\n";
    struct Case {
        const char* name;
        Op op;
        const char* body;
        Words argv;
        Reply answer;
        std::string want;
    };
    // Exit status is treated differently by handler. A self-test start that ends with status 4
    // still succeeds, with the tool's output added after the message, while a log read with status
    // 64 fails even though the full report was printed. Standard error ("ignored") does not reach
    // the reply, and empty output drops the inner result field, leaving {"result":{}}.
    const Case cases[] = {
        {"a self-test starts",
         service::SmartPostTest,
         R"({"devicePath":"/dev/sda","type":"short"})",
         {"smartctl", "-t", "short", "/dev/sda"},
         Reply{"Testing has begun.\n"},
         R"({"result":{"result":"磁盘检测运行成功"}})"},
        {"a refused start is still a success reply",
         service::SmartPostTest,
         R"({"devicePath":"/dev/nvme0n1","type":"long"})",
         {"smartctl", "-t", "long", "/dev/nvme0n1"},
         Reply{"Can't start self-test without aborting current test\n", "", 4},
         R"({"result":{"result":"磁盘测试正在运行\nCan't start self-test without aborting current test\n"}})"},
        {"a log",
         service::SmartPostTestResult,
         R"({"devicePath":"/dev/sda","type":"selftest"})",
         {"smartctl", "-l", "selftest", "/dev/sda"},
         Reply{report, "ignored\n"},
         R"({"result":{"result":"smartctl 7.3\n\nSMART Self-test log structure revision number 1\n"}})"},
        {"a log that smartctl warns about",
         service::SmartPostTestResult,
         R"({"devicePath":"/dev/sda","type":"long"})",
         {"smartctl", "-l", "long", "/dev/sda"},
         Reply{report, "", 64},
         "error: smart获取测试结果失败"},
        {"the attributes",
         service::SmartPostAttributeResult,
         R"({"devicePath":"/dev/sda"})",
         {"smartctl", "-A", "/dev/sda"},
         Reply{"ID# ATTRIBUTE_NAME\n"},
         R"({"result":{"result":"ID# ATTRIBUTE_NAME\n"}})"},
        {"the attributes of a sleeping disk",
         service::SmartPostAttributeResult,
         R"({"devicePath":"/dev/sdb"})",
         {"smartctl", "-A", "/dev/sdb"},
         Reply{"", "", 2},
         "error: smart获取测试结果失败"},
        {"the whole report",
         service::SmartPostExtendResult,
         R"({"devicePath":"/dev/disk/by-id/ata-WDC_1"})",
         {"smartctl", "-a", "/dev/disk/by-id/ata-WDC_1"},
         Reply{""},
         R"({"result":{}})"},
    };
    // A new fake for each case keeps the call count at one and stops a rule from answering a later
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeExecutor fake;
        fake.onArgs(c.argv, c.answer);
        EXPECT_EQ(call(c.op, c.body), c.want);
        // Fatal on purpose: the next line indexes the first call, which must exist.
        ASSERT_EQ(fake.calls().size(), 1u);
        EXPECT_EQ(fake.calls()[0].argv, c.argv);
    }
}

// Every device path and test type is checked before smartctl runs: the fake has no rule.
TEST(SmartOutputs, RefusedBeforeSmartctl) {
    const std::pair<Op, const char*> cases[] = {
        {service::SmartPostTest, R"({"devicePath":"/dev/sda"})"},
        {service::SmartPostTest, R"({"devicePath":"/dev/sda","type":"select,0-9"})"},
        {service::SmartPostTest, R"({"devicePath":"/dev/sda","type":"-X"})"},
        {service::SmartPostTest, R"({"devicePath":"-d","type":"short"})"},
        {service::SmartPostTest, R"({"devicePath":"--scan-open","type":"short"})"},
        {service::SmartPostTest, R"({"devicePath":"/dev/sda /dev/sdb","type":"short"})"},
        {service::SmartPostTest, R"({"devicePath":"/dev/sda;reboot","type":"short"})"},
        {service::SmartPostTest, R"({"devicePath":"/tmp/x","type":"short"})"},
        {service::SmartPostTestResult, R"({"devicePath":"/dev/sda","type":"-s on"})"},
        {service::SmartPostTestResult, R"({"devicePath":"/dev/sda","type":"xerror,error"})"},
        {service::SmartPostTestResult, R"({"devicePath":"/dev/sda"})"},
        {service::SmartPostTestResult, R"({"devicePath":"/dev/../etc/shadow","type":"error"})"},
        {service::SmartPostAttributeResult, R"({"devicePath":""})"},
        {service::SmartPostAttributeResult, R"({"devicePath":"/dev/"})"},
        {service::SmartPostExtendResult, R"({"devicePath":"/dev/sda\n"})"},
        {service::SmartPostExtendResult, R"({"devicePath":"/dev/sda\u0000"})"},
    };
    for (const auto& [op, body] : cases) {
        SCOPED_TRACE(body);
        testsupport::FakeExecutor fake;
        EXPECT_EQ(call(op, body), "error: invalid params");
        // The message alone would not show when the refusal happened; the empty call list proves
        // that nothing was started first.
        EXPECT_TRUE(fake.calls().empty());
    }
    // Truncated JSON fails earlier, in decoding, and keeps the parser's own message instead of
    // "invalid params".
    testsupport::FakeExecutor fake;
    EXPECT_EQ(call(service::SmartPostTest, "{"), "error: unexpected end of JSON input");
}

// Unlike the smartctl reports, which keep their final newline, the log is trimmed at both ends:
// the leading newline and the two trailing ones are gone from the reply. No matching lines is a
// success with an empty result, but a non-zero status is an error even when some output was read.
TEST(SmartOutputs, Log) {
    const std::pair<Reply, std::string> cases[] = {
        {Reply{"\nDec 17 10:00:00 router smartd[1234]: Device: /dev/sda, SMART Usage Attribute: 194 changed\n\n"},
         R"({"result":{"result":"Dec 17 10:00:00 router smartd[1234]: Device: /dev/sda, SMART Usage Attribute: )"
         R"(194 changed"}})"},
        {Reply{"", "", 0}, R"({"result":{}})"},
        {Reply{"partial\n", "", 1}, "error: 获取smart log失败"},
    };
    for (const auto& [answer, want] : cases) {
        SCOPED_TRACE(want);
        testsupport::FakeExecutor fake;
        fake.onArgs({"logread", "-e", "smartd"}, answer);
        EXPECT_EQ(reply(service::SmartGetLog(platform::Context::background())), want);
    }
}

}  // namespace
