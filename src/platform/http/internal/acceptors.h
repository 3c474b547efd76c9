// The threads serving one listener. A thread without a connection waits in accept() itself, so
// the kernel hands each new connection straight to a waiting thread: no thread in between and
// no lock or signal per connection. While fewer threads are busy serving than the process has
// cores, a thread that takes the last waiting place has another started first; past that the
// connection is served first and the thread owes a replacement, started when it would wait on
// its client. So connections queue in the kernel in their order while the cores are busy:
// hundreds of runnable threads would each get a turn only every second or so. For the same
// reason a thread back from its connection ends while another accepts and the threads
// accepting and serving outnumber the cores: the ones started while others waited on their
// clients do not stay on as runnable threads the cores take turns at. Threads held up
// in a handler look busy: the thread that called serve() looks out for that and starts more
// when no connection has been taken for a while. A thread idle for the idle time ends unless
// it is the last one waiting, so after a burst the surplus goes, while under steady load no
// thread is started or ended per connection.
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
    // A thread is back from its connection; it calls rejoin() next.
    void served();
    // Counts a thread in; false once stopped.
    bool enter();
    // Counts in a thread back from its connection; false when it is to end: stopped, or
    // another thread accepts and the threads accepting and serving already outnumber the cores.
    bool rejoin();
    // The serving thread is about to wait on its client. True when a thread is to be started
    // now in its place; it is counted in.
    bool waiting();
    // The serving thread's wait has ended.
    void woken();
    // For the thread that called serve(): returns how many threads to start because none has
    // taken a connection for a while and none waits (the serving ones are held up); 0 once
    // stopped. The threads are not counted in.
    size_t watch();
    // Counts out a thread that was counted in but could not be started.
    void leave();
    // Makes every thread end; `why` is what wait() returns (the first stop counts). Thread-safe.
    void stop(const Error& why);
    // Returns once stopped and no thread is counted in, then closes the listener.
    Error wait();

private:
    static constexpr uint32_t kStopped = 1u << 31;
    // enter(), and with `surplusEnds` rejoin().
    bool countIn(bool surplusEnds);
    // After a thread was counted out of `before`: the last one gone after a stop wakes wait().
    void left(uint32_t before);
    // The calling thread took the last waiting place with every core busy.
    void owe();
    // The calling thread's debt is settled, if it had one.
    void settle();

    Listener listener_;
    // Threads in accept() or on their way there, and kStopped.
    std::atomic<uint32_t> state_{1};
    const uint32_t cores_;
    std::atomic<uint32_t> serving_{0};  // threads with a connection, not waiting on their client
    std::atomic<uint32_t> owed_{0};     // threads that owe a replacement
    std::atomic<uint64_t> accepts_{0};
    std::atomic<bool> watcherAsleep_{false};  // watch() sleeps until a debt arises
    std::mutex mu_;  // for stop(), wait() and watch(); the listener is shut down and closed under it
    std::condition_variable changed_;  // stopped, the last thread gone, or a first debt
    Error failure_;
    // watch()'s own, under mu_: accepts seen at its last look, threads it started then, and how
    // many it starts next time it finds accepting held up.
    uint64_t seen_ = 0;
    size_t started_ = 0;
    size_t burst_ = 1;
};

// A connection thread tells this before it waits on its client, so its listener's threads
// can start one in its place; null on threads that accept nothing.
class WaitNotice {
public:
    virtual void waiting() = 0;
    virtual void woken() = 0;

protected:
    ~WaitNotice() = default;
};
extern thread_local WaitNotice* tWaitNotice;

}  // namespace platform::http::internal
