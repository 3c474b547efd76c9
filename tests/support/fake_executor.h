// A recording executor for unit tests: answers from rules, records every
// command with its standard input, and fails the test on a command it has no rule for.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/exec/exec.h"

namespace testsupport {

struct Reply {
    std::string out;
    std::string err;
    int status = 0;
    std::chrono::milliseconds delay{0};  // the context's end cuts it short, as a kill would
    // When valid, the command also runs until the test makes it ready (at most the shared
    // limit), so a test lets it end once it has seen what happens meanwhile; cut short likewise.
    std::shared_future<void> until;
    // When set, the command's outcome is what this returns (the fields above are not used).
    std::function<platform::exec::Output(const platform::Context&, const platform::exec::Command&)> run;
};

class FakeExecutor : public platform::exec::Executor {
public:
    using Matcher = std::function<bool(const platform::exec::Command&)>;

    FakeExecutor() : installed_(*this) {}

    // Exact argument list.
    FakeExecutor& onArgs(std::vector<std::string> argv, Reply reply);
    // Shell text: `bash -c TEXT`, or `bash` reading TEXT as its script.
    FakeExecutor& onScript(std::string text, Reply reply);
    FakeExecutor& on(Matcher match, Reply reply);

    platform::exec::Output run(const platform::Context& ctx, const platform::exec::Command& cmd) override;

    std::vector<platform::exec::Command> calls() const;
    // The shell text of each call that ran through bash, in order.
    std::vector<std::string> scripts() const;

private:
    struct Rule {
        Matcher match;
        Reply reply;
    };
    mutable std::mutex mu_;
    std::vector<Rule> rules_;
    std::vector<platform::exec::Command> calls_;
    platform::exec::ScopedExecutor installed_;
};

// The shell text a command carries, or empty when it is not a bash run.
std::string scriptOf(const platform::exec::Command& cmd);

// A command as tests list it: its shell text without the last line feed, else its words
// joined by blanks.
std::string commandText(const platform::exec::Command& cmd);

}  // namespace testsupport
