// Tells when clients go away while their handlers run: one thread polls every watched socket
// for POLLRDHUP and peeks, so no byte of a pipelined request or unread body is taken.
// A socket is polled only once its handler has run for a short grace time: most answers are
// done by then, and a socket never polled costs no wake-up of the watcher thread.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::http::internal {

class ConnWatcher {
public:
    ConnWatcher();
    ~ConnWatcher();
    ConnWatcher(const ConnWatcher&) = delete;
    ConnWatcher& operator=(const ConnWatcher&) = delete;

    // Calls `gone` (once, on the watcher thread) when the peer of `fd` has closed or reset.
    uint64_t add(int fd, std::function<void()> gone);
    // After it returns the watcher no longer touches the descriptor.
    void remove(uint64_t id);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int fd;
        std::function<void()> gone;
        Clock::time_point since;
        bool polled = false;       // in the watcher's current poll set
        bool pendingData = false;  // peer closed with bytes still unread: look again later
    };
    void loop();
    void wake();
    // Under mu_: the poll set of the entries past their grace time, and the poll time-out.
    int collect(std::vector<pollfd>& fds, std::vector<uint64_t>& ids);

    std::mutex mu_;
    std::map<uint64_t, Entry> entries_;
    uint64_t nextId_ = 1;
    bool stop_ = false;
    bool sleeping_ = false;  // in a poll without time-out: a new entry must wake it
    int wakeFd_;
    std::thread thread_;
};

}  // namespace platform::http::internal
