// The service's orderly end on SIGTERM or SIGINT, instead of the default sudden death that
// leaves running commands orphaned and the unix socket file behind.
#pragma once

#include <functional>
#include <thread>

#include "platform/fd.h"

namespace cmd {

// One at a time in a process.
class StopSignals {
public:
    // Runs `stop` once, on a thread of its own, at the first SIGTERM or SIGINT. A second one
    // ends the process at once, as if no handler had been set.
    explicit StopSignals(std::function<void()> stop);
    // Restores the default handling; waits for `stop` when it runs.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void watch();

    std::function<void()> stop_;
    platform::UniqueFd read_, write_;  // the handler writes the signal's number; the owner writes 0 to end
    std::thread watcher_;
};

}  // namespace cmd
