// A router for the LAN-control operations: bash with the fake uci and ubus on a
// fixture tree, a LAN at 192.168.1.1/24 whose default route goes to
// 192.168.1.254, and service events that succeed and are recorded.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/io.h"
#include "service/apps/fake_tools.h"
#include "support/fixture_tree.h"

namespace lantest {

constexpr const char* kLanStatus = R"({"ipv4-address":[{"address":"192.168.1.1","mask":24}],)"
                                   R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"192.168.1.254"}]})";

class LanRouter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(servicetest::FakeToolsExecutor::available())
            << "build the fake_uci and fake_ubus targets first: " << servicetest::fakeBin();
        fx.write("/etc/fake-ubus/network.interface.lan/status.json", kLanStatus);
        fx.write("/etc/fake-ubus/service/event/any.json", "{}");  // no answer, status 0, as ubus does
    }

    // The operation on a JSON body.
    template <class Op>
    platform::Error post(Op op, const std::string& body) {
        platform::io::StringReader r(body);
        return op(platform::Context::background(), r);
    }
    // The message of the error, "" for success.
    template <class Op>
    std::string postText(Op op, const std::string& body) {
        return post(op, body).message();
    }

    std::string config(const std::string& pkg) const { return fx.read("/etc/config/" + pkg); }
    // The package's sections as written, each "config ..." and its lines.
    std::vector<std::string> sections(const std::string& pkg) const {
        std::vector<std::string> out;
        std::istringstream text(config(pkg));
        for (std::string line; std::getline(text, line);) {
            if (line.starts_with("config ")) out.emplace_back();
            if (!line.empty() && !out.empty()) out.back() += line + "\n";
        }
        return out;
    }
    // The section whose head is "config HEAD"; empty when there is none.
    std::string section(const std::string& pkg, const std::string& head) const {
        for (const auto& s : sections(pkg))
            if (s.starts_with("config " + head + "\n")) return s;
        return "";
    }

    // The packages whose config.change event was sent, in order.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        std::istringstream log(fx.read("/etc/fake-ubus/calls.log"));
        const std::string marker = R"(\"package\":\")";
        for (std::string line; std::getline(log, line);) {
            size_t at = line.find(marker);
            if (line.find(R"("service","event")") == std::string::npos || at == std::string::npos) continue;
            at += marker.size();
            out.push_back(line.substr(at, line.find('\\', at) - at));
        }
        return out;
    }

    testsupport::FixtureTree fx;
    servicetest::FakeToolsExecutor tools{fx};
};

}  // namespace lantest
