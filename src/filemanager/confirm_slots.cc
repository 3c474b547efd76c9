#include "filemanager/confirm_slots.h"

namespace filemanager {

bool ConfirmSlots::acquire(const platform::Context& ctx) {
    // Wakes the waiters when the context ends; released below, outside the lock it takes.
    platform::CancelHook hook = ctx.onCancel([this] {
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

void ConfirmSlots::release() {
    {
        std::lock_guard lock(mu_);
        ++free_;
    }
    // Every waiter looks: one whose context has ended takes nothing.
    freed_.notify_all();
}

}  // namespace filemanager
