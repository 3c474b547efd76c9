// tarnvale in the sandbox on a copy of the demo router tree, with curl beside it, and the
// "== NAME" blocks the test scripts print.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/sandbox.h"

namespace e2e {

// "== NAME" blocks of a script's output: each name with the lines after it.
inline std::map<std::string, std::string> blocks(const std::string& out) {
    std::map<std::string, std::string> found;
    std::istringstream in(out);
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("== ")) {
            name = line.substr(3);
            found[name];
        } else if (!name.empty()) {
            found[name] += line + "\n";
        }
    }
    return found;
}

class TarnvaleSandbox : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        if (!testsupport::Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
        // A copy: the fake ubus writes its call log into the tree.
        fs::copy(TV_DEMO_FIXTURE, sandbox_.fixture().root(), fs::copy_options::recursive);
        tools_ = sandbox_.state() + "-tools";
        fs::create_directory(tools_);
        fs::create_symlink(TV_TARNVALE, tools_ + "/tarnvale");
        fs::create_symlink("/usr/bin/curl", tools_ + "/curl");
        sandbox_.addPath(tools_);
    }
    void TearDown() override {
        if (!tools_.empty()) std::filesystem::remove_all(tools_);
    }

    testsupport::Sandbox sandbox_;
    std::string tools_;
};

}  // namespace e2e
