// The connection bus of the back end: pairs each reverse connection that the namespace process
// opens with the dial that asked for it by its connection id.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/context.h"
#include "platform/http/conn.h"

namespace dhns {

struct BusTiming {
    // How often unanswered registrations are swept, and how old one must be to go.
    std::chrono::milliseconds tick{5000};
    std::chrono::milliseconds expiry{10000};
};

class ConnBus {
public:
    // The sweeper runs until the bus goes or `stop` ends.
    ConnBus(BusTiming timing, const platform::Context& stop);
    ~ConnBus();
    ConnBus(const ConnBus&) = delete;
    ConnBus& operator=(const ConnBus&) = delete;

    // Registers `id`; false when it is already pending.
    bool regist(const std::string& id);
    // Waits for the connection that arrives for `id`: "unexpected EOF" once the registration has
    // expired or the stop ends, the context's error when `ctx` ends first. The registration goes
    // in every case, so a late arrival is closed.
    platform::Result<platform::http::ConnPtr> wait(const std::string& id, const platform::Context& ctx);
    // Drops the registration of a dial that gave up before it waited.
    void forget(const std::string& id);
    // Hands an arrived connection to its dial, or closes it when its id is not pending.
    void deliver(const std::string& id, platform::http::ConnPtr conn);
    // Registrations still waiting.
    size_t pending() const;

private:
    struct Item {
        platform::SteadyClock::time_point lastTime;
        platform::http::ConnPtr conn;
        bool closed = false;
        std::list<std::string>::iterator el;
    };

    void sweep();

    const BusTiming timing_;
    const platform::Context stop_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::map<std::string, Item> items_;
    // Pending ids, oldest first.
    std::list<std::string> expiry_;
    bool closing_ = false;
    platform::CancelHook stopHook_;
    std::thread sweeper_;
};

}  // namespace dhns
