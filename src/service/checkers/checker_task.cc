/*
 * Decides when a result is renewed and runs the renewal on a thread. The owner calls admit, then
 * start if it was true, and the work must end in settle: until then, admit refuses every request.
 */
#include "service/checkers/checker_task.h"

namespace service {

bool CheckCache::admit(platform::SteadyClock::time_point now, bool sameKey) {
    if (checking) return false;
    auto window = status == netSuccess ? kSuccessWindow : kOtherWindow;
    // A netSuccess 60 s old is within its 90 s and stands; a netFailed of that age is past its 5
    // s.
    if (sameKey && lastCheck && now - *lastCheck < window) return false;
    checking = true;
    if (status != netSuccess) status = netDetecting;
    return true;
}

void CheckCache::settle(platform::SteadyClock::time_point now, NetworkOnlineStatus result) {
    lastCheck = now;
    status = result;
    checking = false;
}

CheckTask::CheckTask() : life_(platform::Context::background()) {
    std::tie(life_, stop_) = platform::withCancel(platform::Context::background());
}

CheckTask::~CheckTask() {
    // Cancel first, or the join would last as long as the check.
    stop_();
    wait();
}

void CheckTask::start(std::function<void(const platform::Context&)> work) {
    std::lock_guard lock(mu_);
    // The previous check has recorded its result by now; at most its return is left.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([work = std::move(work), ctx = life_] { work(ctx); });
    ++started_;
}

void CheckTask::wait() {
    std::lock_guard lock(mu_);
    if (thread_.joinable()) thread_.join();
}

int CheckTask::started() {
    std::lock_guard lock(mu_);
    return started_;
}

}  // namespace service
