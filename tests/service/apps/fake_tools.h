// Runs commands for real, but with the project's fake router tools first on
// PATH and their state kept in a fixture tree, so that shell text with `uci`
// in it touches only the fixture. Every tool that could change the machine
// resolves to its stand-in (which records the call and changes nothing), the
// sandbox's guard refuses to start anything when one does not, and text that
// names such a tool by an absolute path is refused before it runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "support/fixture_tree.h"
#include "support/sandbox.h"

namespace servicetest {

// Tests run from <build>/tests; the fakes are built into <build>/fakes/bin.
inline std::string fakeBin() { return testsupport::Sandbox::fakeDirs().front(); }

class FakeToolsExecutor : public platform::exec::Executor {
public:
    explicit FakeToolsExecutor(const testsupport::FixtureTree& fixture)
        : real_(platform::exec::current()), root_(fixture.root()), installed_(*this) {}

    platform::exec::Output run(const platform::Context& ctx, const platform::exec::Command& cmd) override {
        if (std::string tool = absoluteDangerousTool(cmd); !tool.empty()) {
            return {{}, "fake tools: refusing a command that names " + tool + "\n", platform::Error("exit status 125")};
        }
        std::string fakes;
        for (const auto& dir : testsupport::Sandbox::fakeDirs()) fakes += (fakes.empty() ? "" : ":") + dir;
        platform::exec::Command wrapped = cmd;
        wrapped.argv = {"env",
                        "PATH=" + fakes + ":/usr/bin:/bin",
                        "TV_FAKE_ROOT=" + root_,
                        "TV_FAKE_LOG=" + callLog(),
                        sandboxDir() + "/guard",
                        fakes};
        wrapped.argv.insert(wrapped.argv.end(), cmd.argv.begin(), cmd.argv.end());
        return real_.run(ctx, wrapped);
    }

    // Where the stand-ins record their calls: one line a call.
    std::string callLog() const { return root_ + "/.stand-in-calls"; }

    static bool available() { return std::filesystem::exists(fakeBin() + "/uci"); }

private:
    static std::string sandboxDir() {
        return std::filesystem::path(testsupport::Sandbox::runnerPath()).parent_path().string();
    }

    // A tool of the guard's list named with a folder ("/sbin/reboot", "/etc/init.d/network"), which no
    // PATH order can mask; empty when there is none.
    static std::string absoluteDangerousTool(const platform::exec::Command& cmd) {
        std::string text = cmd.input;
        for (const auto& word : cmd.argv) text += "\n" + word;
        if (text.find("/etc/init.d/") != std::string::npos) return "/etc/init.d/";
        std::ifstream list(sandboxDir() + "/dangerous_tools");
        for (std::string tool; std::getline(list, tool);) {
            if (tool.empty() || tool[0] == '#') continue;
            for (size_t at = text.find("/" + tool); at != std::string::npos; at = text.find("/" + tool, at + 1)) {
                size_t end = at + 1 + tool.size();
                if (end == text.size() || std::string_view(" \t\n;&|)'\"").find(text[end]) != std::string::npos)
                    return "/" + tool;
            }
        }
        return {};
    }

    platform::exec::Executor& real_;
    std::string root_;
    platform::exec::ScopedExecutor installed_;
};

}  // namespace servicetest
