// A bound on how many tasks do one thing at once: a counting semaphore whose
// waiting ends with the waiter's context. No lock is held while a slot is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/context.h"

namespace platform {

class Slots {
public:
    explicit Slots(size_t count) : free_(count) {}

    // Takes a slot, waiting while all are taken; false when `ctx` ends first.
    bool acquire(const Context& ctx);
    void release();

private:
    std::mutex mu_;
    std::condition_variable freed_;
    size_t free_;
};

// Holds a slot for a scope.
class SlotHold {
public:
    explicit SlotHold(Slots& slots) : slots_(slots) {}
    ~SlotHold() { slots_.release(); }
    SlotHold(const SlotHold&) = delete;
    SlotHold& operator=(const SlotHold&) = delete;

private:
    Slots& slots_;
};

}  // namespace platform
