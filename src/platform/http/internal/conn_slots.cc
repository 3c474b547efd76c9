#include "platform/http/internal/conn_slots.h"

namespace platform::http::internal {

ConnSlots::Slot::Slot(ConnSlots& slots) : slots_(slots) {
    std::lock_guard lock(slots_.mu_);
    next_ = slots_.first_;
    if (next_) next_->prev_ = this;
    slots_.first_ = this;
}

ConnSlots::Slot::~Slot() {
    std::lock_guard lock(slots_.mu_);
    if (prev_) {
        prev_->next_ = next_;
    } else {
        slots_.first_ = next_;
    }
    if (next_) next_->prev_ = prev_;
}

bool ConnSlots::Slot::hold(FdConn* conn) {
    std::lock_guard lock(mu_);
    // Read under the slot's lock, which closeAll() takes after setting it: either this sees the
    // close, or closeAll() sees the connection.
    if (slots_.closed_.load()) return false;
    conn_ = conn;
    return true;
}

void ConnSlots::Slot::drop() {
    std::lock_guard lock(mu_);
    conn_ = nullptr;
}

void ConnSlots::closeAll() {
    closed_.store(true);
    std::lock_guard lock(mu_);
    for (Slot* s = first_; s; s = s->next_) {
        std::lock_guard slotLock(s->mu_);
        if (s->conn_) s->conn_->abort();
    }
}

}  // namespace platform::http::internal
