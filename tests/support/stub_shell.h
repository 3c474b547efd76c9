// Runs the programs' shell text in real bash with every command it starts replaced by a
// stub, so a test sees what a script makes of one failing step: the stubs record their
// calls and succeed, except those whose text holds the failing text. Only bash's builtins
// run for real: PATH holds an empty folder, a command bash does not find goes to the stub,
// and every absolute command word of the script is defined as a stub function first.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/exec/exec.h"
#include "support/fake_executor.h"

namespace testsupport {

class StubShell {
public:
    // Runs bash through the executor in use now: make it before installing a fake one.
    StubShell();
    ~StubShell();
    StubShell(const StubShell&) = delete;
    StubShell& operator=(const StubShell&) = delete;

    // A call whose text (for `uci batch`, with its standard input) holds this fails with
    // status 1 and "stub failed" on standard error; empty: every call succeeds.
    std::string failing;
    // A call whose text begins with `first` prints `second` on standard output.
    std::vector<std::pair<std::string, std::string>> outputs;

    platform::exec::Output run(const platform::Context& ctx, const platform::exec::Command& cmd) const;
    // A fake executor's reply that runs the command here.
    Reply reply() const;
    // The calls of stubs so far, in order: the words joined by blanks, a batch's input after
    // a line feed.
    std::vector<std::string> calls() const;

private:
    std::string dir_;
    platform::exec::Executor& real_;
};

}  // namespace testsupport
