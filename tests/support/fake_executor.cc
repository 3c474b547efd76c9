/*
 * Stands in for real processes: a command is recorded, matched against the rules in the order they
 * were added, and answered from the first that fits. A reply either runs its own function or
 * passes through a delay, a wait and a canned result. The context can end both waits, which gives
 * the error of a killed process.
 */
#include "support/fake_executor.h"

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "support/eventually.h"

namespace testsupport {

using platform::exec::Command;
using platform::exec::Output;

std::string scriptOf(const Command& cmd) {
    if (cmd.argv.size() == 3 && cmd.argv[0] == "bash" && cmd.argv[1] == "-c") return cmd.argv[2];
    // Bash with other arguments matches neither form and gives an empty text.
    if (cmd.argv.size() == 1 && cmd.argv[0] == "bash") return cmd.input;
    return {};
}

std::string commandText(const Command& cmd) {
    std::string script = scriptOf(cmd);
    if (script.empty()) return fmt::format("{}", fmt::join(cmd.argv, " "));
    if (script.ends_with('\n')) script.pop_back();
    return script;
}

FakeExecutor& FakeExecutor::onArgs(std::vector<std::string> argv, Reply reply) {
    return on([argv = std::move(argv)](const Command& c) { return c.argv == argv; }, std::move(reply));
}

FakeExecutor& FakeExecutor::onScript(std::string text, Reply reply) {
    // Commands without shell text yield an empty string, so an empty rule text would otherwise
    // match them.
    return on([text = std::move(text)](const Command& c) { return scriptOf(c) == text && !text.empty(); },
              std::move(reply));
}

FakeExecutor& FakeExecutor::on(Matcher match, Reply reply) {
    std::lock_guard lock(mu_);
    rules_.push_back(Rule{std::move(match), std::move(reply)});
    return *this;
}

Output FakeExecutor::run(const platform::Context& ctx, const Command& cmd) {
    Reply reply;
    bool found = false;
    {
        // Held only for recording and matching, so a reply can wait or call back into the fake. A
        // matcher runs under the lock and must not.
        std::lock_guard lock(mu_);
        calls_.push_back(cmd);
        for (const auto& rule : rules_) {
            if (rule.match(cmd)) {
                reply = rule.reply;
                found = true;
                break;
            }
        }
    }
    Output out;
    if (!found) {
        ADD_FAILURE() << "command without a rule: " << fmt::format("{}", fmt::join(cmd.argv, " "))
                      << (cmd.input.empty() ? "" : "\nstandard input:\n" + cmd.input);
        // 127 is the status a shell gives for a command not found.
        out.error = platform::Error(std::make_shared<platform::exec::ExitError>(127, 0));
        return out;
    }
    if (ctx.done()) {
        out.error = ctx.err();
        return out;
    }
    if (reply.run) return reply.run(ctx, cmd);
    // waitFor is true when the context ended before the delay was over.
    bool killed = reply.delay.count() > 0 && ctx.waitFor(reply.delay);
    if (!killed && reply.until.valid()) {
        // Reaching the limit is no kill: the result is dropped and the command ends normally
        // unless the context is done.
        eventually(
            [&] { return ctx.done() || reply.until.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        killed = ctx.done();
    }
    if (killed) {
        out.error = platform::Error(std::make_shared<platform::exec::ExitError>(-1, SIGKILL));
        return out;
    }
    out.out = reply.out;
    if (cmd.mergeOutput)
        out.out += reply.err;
    else
        out.err = reply.err;
    // The output stays filled beside the error, as with a real command that prints and then fails.
    if (reply.status != 0) out.error = platform::Error(std::make_shared<platform::exec::ExitError>(reply.status, 0));
    return out;
}

std::vector<Command> FakeExecutor::calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

std::vector<std::string> FakeExecutor::scripts() const {
    std::vector<std::string> out;
    for (const auto& c : calls()) {
        if (auto s = scriptOf(c); !s.empty()) out.push_back(s);
    }
    return out;
}

}  // namespace testsupport
