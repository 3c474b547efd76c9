// A bound on how many session confirmations run at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/context.h"

namespace filemanager {

class ConfirmSlots {
public:
    explicit ConfirmSlots(size_t count) : free_(count) {}

    // Takes a slot, waiting while all are taken; false when `ctx` ends first.
    bool acquire(const platform::Context& ctx);
    void release();

private:
    std::mutex mu_;
    std::condition_variable freed_;
    size_t free_;
};

// Holds a slot for a scope.
class SlotHold {
public:
    explicit SlotHold(ConfirmSlots& slots) : slots_(slots) {}
    ~SlotHold() { slots_.release(); }
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;

private:
    ConfirmSlots& slots_;
};

}  // namespace filemanager
