// The one way the programs start processes. Tests swap the executor for a
// recording fake, so no unit test ever reaches a real system tool.
#pragma once

#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace platform::exec {

struct Command {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH
    std::string input;              // standard input; empty means /dev/null
    bool mergeOutput = false;       // standard error joins standard output, in order

    static Command args(std::vector<std::string> argv) { return Command{std::move(argv), {}, false}; }
    // bash -c TEXT
    static Command bash(std::string text) { return Command{{"bash", "-c", std::move(text)}, {}, false}; }
    // bash reading the script on its standard input
    static Command bashScript(std::string script) { return Command{{"bash"}, std::move(script), false}; }
};

struct Output {
    std::string out;
    std::string err;
    // Nil on exit status 0; an ExitError for another status or a signal; else why it did not start.
    Error error;
};

// The exit of a started process that did not end with status 0.
class ExitError : public ErrorNode {
public:
    ExitError(int status, int signal) : status_(status), signal_(signal) {}
    // "exit status N" or "signal: NAME", as Go prints them.
    std::string message() const override;
    int status() const { return status_; }  // -1 when killed by a signal
    int signal() const { return signal_; }  // 0 unless killed by a signal

private:
    int status_;
    int signal_;
};

class Executor {
public:
    virtual ~Executor() = default;
    // Runs to the end. The context's end kills the process (SIGKILL, the process itself only).
    virtual Output run(const Context& ctx, const Command& cmd) = 0;
};

// The executor in use: the real one unless a test installed another.
Executor& current();
inline Output run(const Context& ctx, const Command& cmd) { return current().run(ctx, cmd); }

// Installs an executor for its lifetime (tests).
class ScopedExecutor {
public:
    explicit ScopedExecutor(Executor& e);
    ~ScopedExecutor();
    ScopedExecutor(const ScopedExecutor&) = delete;
    ScopedExecutor& operator=(const ScopedExecutor&) = delete;

private:
    Executor* previous_;
};

// Go's lower-case signal names ("killed", "terminated", ...).
std::string signalName(int sig);

}  // namespace platform::exec
