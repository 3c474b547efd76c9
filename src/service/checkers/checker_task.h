// What both reachability checkers share: the cached result with its freshness
// windows, and the one background check that may run at a time.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/context.h"
#include "service/checkers/checker_status.h"

namespace service {

// The checkers read time through this, so that tests can move it.
using CheckClock = std::function<platform::SteadyClock::time_point()>;

// The cached result. Not locked itself: its owner guards it with its own mutex.
struct CheckCache {
    // How long a result stands: a working connection long, anything else briefly.
    static constexpr std::chrono::seconds kSuccessWindow{90};
    static constexpr std::chrono::seconds kOtherWindow{5};

    std::optional<platform::SteadyClock::time_point> lastCheck;  // when the last check ended
    bool checking = false;
    NetworkOnlineStatus status = netDetecting;

    // Decides a status request. The stored status is the answer either way.
    // True when a new check must start: the cache is stale (or `sameKey` is false)
    // and no check runs. The check is then marked as running, and every stored
    // result but netSuccess gives way to netDetecting until it ends.
    bool admit(platform::SteadyClock::time_point now, bool sameKey);
    // Records the end of a check.
    void settle(platform::SteadyClock::time_point now, NetworkOnlineStatus result);
};

// The background check of one checker: owned, started only after the previous
// one has been joined, and stopped and joined when the owner goes.
class CheckTask {
public:
    CheckTask();
    // Ends the running check's context and waits for it.
    ~CheckTask();
    CheckTask(const CheckTask&) = delete;
    CheckTask& operator=(const CheckTask&) = delete;

    // Runs `work` on a new thread; the context ends when the task is destroyed.
    void start(std::function<void(const platform::Context&)> work);
    // Waits until the check started last has ended.
    void wait();
    // How many checks start() has begun so far.
    int started();

private:
    std::mutex mu_;
    int started_ = 0;
    std::thread thread_;
    platform::Context life_;
    platform::CancelFunc stop_;
};

}  // namespace service
