// Tells when clients go away while their handlers run: one thread polls every watched socket
// for POLLRDHUP and peeks, so no byte of a pipelined request or unread body is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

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
    struct Entry {
        int fd;
        std::function<void()> gone;
        bool pendingData = false;  // peer closed with bytes still unread: look again later
    };
    void loop();
    void wake();

    std::mutex mu_;
    std::map<uint64_t, Entry> entries_;
    uint64_t nextId_ = 1;
    bool stop_ = false;
    int wakeFd_;
    std::thread thread_;
};

}  // namespace platform::http::internal
