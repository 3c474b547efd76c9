// Runs commands for real, but with the project's fake router tools first on
// PATH and their state kept in a fixture tree, so that shell text with `uci`
// in it touches only the fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "support/fixture_tree.h"

namespace servicetest {

// Tests run from <build>/tests; the fakes are built into <build>/fakes/bin.
inline std::string fakeBin() {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "fakes" / "bin").string();
}

class FakeToolsExecutor : public platform::exec::Executor {
public:
    explicit FakeToolsExecutor(const testsupport::FixtureTree& fixture)
        : real_(platform::exec::current()), root_(fixture.root()), installed_(*this) {}

    platform::exec::Output run(const platform::Context& ctx, const platform::exec::Command& cmd) override {
        // Only the fakes and the plain tools bash needs; no machine tool named uci can be reached.
        platform::exec::Command wrapped = cmd;
        wrapped.argv = {"env", "PATH=" + fakeBin() + ":/usr/bin:/bin", "TV_FAKE_ROOT=" + root_};
        wrapped.argv.insert(wrapped.argv.end(), cmd.argv.begin(), cmd.argv.end());
        return real_.run(ctx, wrapped);
    }

    static bool available() { return std::filesystem::exists(fakeBin() + "/uci"); }

private:
    platform::exec::Executor& real_;
    std::string root_;
    platform::exec::ScopedExecutor installed_;
};

}  // namespace servicetest
