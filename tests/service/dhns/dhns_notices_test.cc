// The hook notices: which ones raise an event, the exact reply texts, and what a lease records.
#include "service/dhns/dhns_notices.h"

#include <gtest/gtest.h>

#include "service/core/service_backend.h"

namespace {

// Runs one notice handler over a body held in memory. The handler comes in as a function pointer,
// so the same path serves DhnsChange and DhcpValid, and the reader outlives the call because both
// sit in this frame.
service::NoticeReply send(service::ServiceBackend& s,
                          service::NoticeReply (*op)(service::ServiceBackend&, platform::io::Reader&),
                          const std::string& body) {
    platform::io::StringReader reader(body);
    return op(s, reader);
}

TEST(DhnsChange, Notices) {
    struct Case {
        std::string body;
        int status;
        std::string text;
    };
    // An ifaceEvent needs exactly two params, the first being up or down: one param, three params
    // or "ifup" all give "error event". The JSON failures are told apart as well: an empty body is
    // "EOF", a cut-off one "unexpected EOF", and a wrong type names the struct and field.
    const Case cases[] = {
        {R"({"action":"uciChange","params":null})", 200, "OK"},
        {R"({"action":"uciChange"})", 200, "OK"},
        {R"({"action":"ifaceEvent","params":["down","wan"]})", 200, "OK"},
        {R"({"action":"ifaceEvent","params":["up","lan"]})", 200, "OK"},
        // Keys match without regard to case, and unknown ones are passed over.
        {R"({"Action":"uciChange","extra":1})", 200, "OK"},
        {R"({"action":"ifaceEvent","params":["up"]})", 400, "error event"},
        {R"({"action":"ifaceEvent","params":["up","wan","x"]})", 400, "error event"},
        {R"({"action":"ifaceEvent","params":["ifup","wan"]})", 400, "error event"},
        {R"({"action":"ifaceEvent"})", 400, "error event"},
        {R"({"action":"blockChange"})", 400, "error event"},
        {R"({})", 400, "error event"},
        {"", 400, "EOF"},
        {R"({"action":)", 400, "unexpected EOF"},
        {R"({"action":["uciChange"]})", 400,
         "json: cannot unmarshal array into Go struct field DhnsChangeInfo.action of type string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // A fresh backend for each case, since event flags stay set once raised and would carry
        // over into the next one.
        service::ServiceBackend s;
        int started = 0;
        // Counting takes the place of launching a controller, so the flags read below are just as
        // the handler left them.
        s.dhnsEvents.startController = [&started] { ++started; };
        auto reply = send(s, service::DhnsChange, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.text, c.text);
        auto state = s.dhnsEvents.state();
        // Acceptance and effect go together: a 400 must leave no flag behind and start nothing,
        // while a 200 does both.
        EXPECT_EQ(state.ifaceChange, c.status == 200);
        EXPECT_EQ(started, c.status == 200 ? 1 : 0);
        EXPECT_FALSE(state.dhcpChange);
    }
}

TEST(DhcpValid, Leases) {
    struct Case {
        std::string body;
        int status;
        std::string text;
    };
    // Address, gateway and subnet must all be non-empty, and whichever is missing, the text is
    // still "empty ip". The dns field may be empty.
    const Case cases[] = {
        {R"({"ip":"192.168.1.50","gateway":"192.168.1.1","subnet":"255.255.255.0","dns":"192.168.1.1 8.8.8.8"})", 200,
         "Found DHCP Server"},
        {R"({"ip":"192.168.1.50","gateway":"192.168.1.1","subnet":"255.255.255.0","dns":""})", 200,
         "Found DHCP Server"},
        {R"({"ip":"","gateway":"192.168.1.1","subnet":"255.255.255.0","dns":""})", 400, "empty ip"},
        {R"({"ip":"192.168.1.50","gateway":"","subnet":"255.255.255.0"})", 400, "empty ip"},
        {R"({"ip":"192.168.1.50","gateway":"192.168.1.1"})", 400, "empty ip"},
        {"", 400, "EOF"},
        {R"({"ip":1})", 400, "json: cannot unmarshal number into Go struct field DhcpInfo.ip of type string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        service::ServiceBackend s;
        int started = 0;
        s.dhnsEvents.startController = [&started] { ++started; };
        auto reply = send(s, service::DhcpValid, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.text, c.text);
        auto state = s.dhnsEvents.state();
        EXPECT_EQ(state.dhcpChange, c.status == 200);
        // The lease is stored only with an accepted notice, so a refused body cannot leave a
        // half-filled one for later readers.
        EXPECT_EQ(state.lastDhcp.has_value(), c.status == 200);
        EXPECT_EQ(started, c.status == 200 ? 1 : 0);
        EXPECT_FALSE(state.ifaceChange);
    }
}

// Events merge: the controller starts for the first one only, while it is marked running,
// and the last lease reported is the one kept.
TEST(DhnsEvents, StartOneControllerAndKeepTheLastLease) {
    service::ServiceBackend s;
    int started = 0;
    s.dhnsEvents.startController = [&started] { ++started; };
    EXPECT_EQ(send(s, service::DhnsChange, R"({"action":"uciChange"})").status, 200);
    // This body has no dns key at all and is still accepted.
    EXPECT_EQ(send(s, service::DhcpValid, R"({"ip":"10.0.0.5","gateway":"10.0.0.1","subnet":"255.0.0.0"})").status,
              200);
    EXPECT_EQ(send(s, service::DhcpValid, R"({"ip":"10.0.0.6","gateway":"10.0.0.1","subnet":"255.0.0.0"})").status,
              200);
    // Three accepted notices, one start: the first marked the controller running, and nothing here
    // clears that mark.
    EXPECT_EQ(started, 1);
    auto state = s.dhnsEvents.state();
    EXPECT_TRUE(state.ifaceChange && state.dhcpChange && state.dhnsRunning);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(state.lastDhcp);
    EXPECT_EQ(state.lastDhcp->Ip, "10.0.0.6");
    s.dhnsEvents.dropLease();
    // The local state is a copy taken before the drop, so it has to be read again. Dropping the
    // lease also clears dhcpChange but leaves the interface event pending.
    state = s.dhnsEvents.state();
    EXPECT_FALSE(state.lastDhcp);
    EXPECT_FALSE(state.dhcpChange);
    EXPECT_TRUE(state.ifaceChange);
}

}  // namespace
