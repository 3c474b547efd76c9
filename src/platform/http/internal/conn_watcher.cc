/*
 * Runs one background thread that polls watched sockets and calls back when a peer has gone. add()
 * and remove() change the entry table under the mutex, and an eventfd in the first poll slot
 * interrupts the poll when the thread must see a change at once. Each round builds the poll set
 * under the lock, polls without it, then sorts the results under it again and runs the callbacks
 * last, unlocked.
 */
#include "platform/http/internal/conn_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace platform::http::internal {

namespace {
// How often a closed peer with unread bytes is looked at again.
constexpr auto kRecheck = std::chrono::milliseconds(100);
// How long a handler runs before its socket is watched.
constexpr auto kGrace = std::chrono::milliseconds(10);
}  // namespace

ConnWatcher::ConnWatcher() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnWatcher::~ConnWatcher() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    ::close(wakeFd_);
}

void ConnWatcher::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

uint64_t ConnWatcher::add(int fd, std::function<void()> gone) {
    bool wakeUp;
    uint64_t id;
    {
        std::lock_guard lock(mu_);
        // Ids start at 1; the loop puts 0 in the eventfd's slot.
        id = nextId_++;
        entries_.emplace(id, Entry{fd, std::move(gone), Clock::now()});
        // The thread starts with the first entry, so a watcher never used costs none.
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        // A watcher already asleep with a time-out picks the entry up when it wakes.
        wakeUp = std::exchange(sleeping_, false);
    }
    if (wakeUp) wake();
    return id;
}

void ConnWatcher::remove(uint64_t id) {
    bool wakeUp = false;
    {
        std::lock_guard lock(mu_);
        auto it = entries_.find(id);
        // Already removed, or erased by the loop when its callback was taken.
        if (it == entries_.end()) return;
        // A polled socket stays referenced by the pending poll, so its close would wait for it.
        wakeUp = it->second.polled;
        entries_.erase(it);
    }
    if (wakeUp) wake();
}

int ConnWatcher::collect(std::vector<pollfd>& fds, std::vector<uint64_t>& ids) {
    auto now = Clock::now();
    std::optional<Clock::duration> timeout;
    auto within = [&](Clock::duration d) { timeout = timeout ? std::min(*timeout, d) : d; };
    for (auto& [id, e] : entries_) {
        // An entry added 4 ms ago is not polled yet and limits the sleep to the 6 ms it has left.
        e.polled = e.since + kGrace <= now;
        if (!e.polled) {
            within(e.since + kGrace - now);
            continue;
        }
        if (e.pendingData) within(kRecheck);
        // A socket with unread bytes and a closed peer stays readable: poll it only on the timer.
        fds.push_back(pollfd{e.fd, static_cast<short>(e.pendingData ? 0 : POLLRDHUP), 0});
        ids.push_back(id);
    }
    sleeping_ = !timeout;
    if (!timeout) return -1;
    // Rounded up: 0.4 ms cut down to 0 would make the loop spin until the grace time ends.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count());
}

void ConnWatcher::loop() {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    for (;;) {
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        ids.assign(1, 0);
        int timeout;
        {
            std::lock_guard lock(mu_);
            if (stop_) return;
            timeout = collect(fds, ids);
        }
        int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR) return;
        if (fds[0].revents) {
            uint64_t drain;
            [[maybe_unused]] auto r = ::read(wakeFd_, &drain, sizeof drain);
        }
        std::vector<std::function<void()>> fire;
        {
            std::lock_guard lock(mu_);
            sleeping_ = false;
            for (size_t i = 1; i < fds.size(); ++i) {
                auto it = entries_.find(ids[i]);
                // Removed while the poll ran; its descriptor may be closed or reused by now, so it
                // is not touched.
                if (it == entries_.end()) continue;
                Entry& e = it->second;
                e.polled = false;
                bool hangup = fds[i].revents & (POLLHUP | POLLERR);
                if (!hangup && !(fds[i].revents & POLLRDHUP) && !e.pendingData) continue;
                char byte;
                ssize_t peek = ::recv(e.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                // The peer has closed its side but unread bytes remain, so the entry stays and is
                // peeked at again on later rounds.
                if (peek > 0 && !hangup) {
                    e.pendingData = true;
                    continue;
                }
                if (peek < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !hangup) continue;
                // Moving the callback out and erasing the entry together makes it fire once at
                // most.
                fire.push_back(std::move(e.gone));
                entries_.erase(it);
            }
        }
        // Run without the lock, so a callback can call add() or remove() without deadlocking.
        for (auto& f : fire) f();
    }
}

}  // namespace platform::http::internal
