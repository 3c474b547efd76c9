// What the writer of the back end's control connection sends: queued messages (8 slots) and
// the one pong owed for a ping. Messages queued while no control connection is up wait for
// the next one.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "dhns/message.h"
#include "platform/context.h"

namespace dhns {

class Outbox {
public:
    static constexpr size_t kSlots = 8;

    struct Next {
        std::optional<Message> message;  // else a pong
    };

    // Queues `m`, waiting for room; false when `ctx` ends first.
    bool post(Message m, const platform::Context& ctx);
    // Owes one pong, waiting while one is still owed; false when `ctx` ends first.
    bool owePong(const platform::Context& ctx);
    // Waits for the next frame to write, a pong before the messages; nothing once `ctx` ends.
    std::optional<Next> next(const platform::Context& ctx);

private:
    class Waker;

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Message> messages_;
    bool pong_ = false;
};

}  // namespace dhns
