#include "platform/slots.h"

namespace platform {

bool Slots::acquire(const Context& ctx) {
    // Wakes the waiters when the context ends; released below, outside the lock it takes.
    CancelHook hook = ctx.onCancel([this] {
        std::lock_guard lock(mu_);
        freed_.notify_all();
    });
    bool taken = false;
    {
        std::unique_lock lock(mu_);
        freed_.wait(lock, [&] { return free_ > 0 || ctx.done(); });
        if (free_ > 0 && !ctx.done()) {
            --free_;
            taken = true;
        }
    }
    hook.release();
    return taken;
}

void Slots::release() {
    {
        std::lock_guard lock(mu_);
        ++free_;
    }
    // Every waiter looks: one whose context has ended takes nothing.
    freed_.notify_all();
}

}  // namespace platform
