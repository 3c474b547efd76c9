/*
 * Turns a list of shell lines into one bash process and hands back its output and error in three
 * shapes. Each public runner goes through runBatch, which builds the command and its context,
 * waits for the run and then calls the cancel function; the runners differ only in which parts of
 * the result they keep.
 */
#include "utils/batch.h"

#include <chrono>

#include "platform/exec/exec.h"
#include "utils/trim.h"

namespace utils {
namespace {

using platform::Context;
using platform::exec::Command;

// Stands in when there is no time limit, so runBatch can call cancel without testing it.
void emptyCancel() {}

struct BatchCommand {
    Context ctx;
    Command cmd;
    platform::CancelFunc cancel;
};

// The one builder behind every runner.
platform::Result<BatchCommand> createBatchCommand(const Context& ctx, const std::vector<std::string>& commands,
                                                  int timeoutSeconds) {
    if (commands.empty()) return platform::fail("empty commands");
    BatchCommand b{ctx, {}, emptyCancel};
    // Zero and negative values both leave the caller's context as the only limit.
    if (timeoutSeconds > 0)
        std::tie(b.ctx, b.cancel) = platform::withTimeout(ctx, std::chrono::seconds(timeoutSeconds));
    if (commands.size() == 1) {
        b.cmd = Command::bash(commands.front());
    } else {
        std::string script;
        // Each entry gets its own line feed, so "cd /tmp" and "ls" become "cd /tmp\nls\n" and the
        // listing is of /tmp.
        for (const auto& line : commands) script += line + "\n";
        b.cmd = Command::bashScript(std::move(script));
    }
    return b;
}

platform::exec::Output runBatch(const Context& ctx, const std::vector<std::string>& commands, int timeoutSeconds) {
    auto b = createBatchCommand(ctx, commands, timeoutSeconds);
    if (!b) return platform::exec::Output{{}, {}, b.error()};
    auto out = platform::exec::run(b->ctx, b->cmd);
    // Must follow run: cancelling earlier would end the context the command runs under.
    b->cancel();
    return out;
}

}  // namespace

platform::Error BatchRun(const Context& ctx, const std::vector<std::string>& commands, int timeoutSeconds) {
    return runBatch(ctx, commands, timeoutSeconds).error;
}

std::pair<std::string, platform::Error> BatchOutput(const Context& ctx, const std::vector<std::string>& commands,
                                                    int timeoutSeconds) {
    auto out = runBatch(ctx, commands, timeoutSeconds);
    return {std::move(out.out), std::move(out.error)};
}

std::tuple<std::string, std::string, platform::Error> BatchOutErr(const Context& ctx,
                                                                  const std::vector<std::string>& commands,
                                                                  int timeoutSeconds) {
    auto out = runBatch(ctx, commands, timeoutSeconds);
    return {std::string(trimByte(out.out, '\n')), std::move(out.err), std::move(out.error)};
}

}  // namespace utils
