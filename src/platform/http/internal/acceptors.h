// The threads serving one listener. A thread without a connection waits in accept() itself, so
// the kernel hands each new connection straight to a waiting thread: no thread in between and
// no lock or signal per connection. A thread that takes a connection while no other is left
// waiting has one more started first, so accepting never pauses behind a slow client. A thread
// idle for the idle time ends unless it is the last one waiting, so after a burst the surplus
// goes, while under steady load no thread is started or ended per connection.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/http/listener.h"

namespace platform::http::internal {

class Acceptors {
public:
    // Counts in one thread, the first, which the owner starts.
    Acceptors(Listener listener, std::chrono::milliseconds idleTime);
    Acceptors(const Acceptors&) = delete;
    Acceptors& operator=(const Acceptors&) = delete;

    struct Accepted {
        std::unique_ptr<FdConn> conn;  // null: the thread ends
        bool startAnother = false;     // one more thread is counted in and must be started
    };
    // For a thread counted in: waits for the next connection. With one, the thread is counted
    // out; without, it ends (stopped, or idle while another waits too).
    Accepted accept();
    // Counts a thread in, one back from its connection; false once stopped.
    bool enter();
    // Counts out a thread that was counted in but could not be started.
    void leave();
    // Makes every thread end; `why` is what wait() returns (the first stop counts). Thread-safe.
    void stop(const Error& why);
    // Returns once stopped and no thread is counted in, then closes the listener.
    Error wait();

private:
    static constexpr uint32_t kStopped = 1u << 31;
    // After a thread was counted out of `before`: the last one gone after a stop wakes wait().
    void left(uint32_t before);

    Listener listener_;
    // Threads in accept() or on their way there, and kStopped.
    std::atomic<uint32_t> state_{1};
    std::mutex mu_;  // for stop() and wait(); the listener is shut down and closed under it
    std::condition_variable stopped_;
    Error failure_;
};

}  // namespace platform::http::internal
