// The connections a server's threads serve, so that close() can end them. Each thread has one
// slot for as long as it lives and holds its connection there; a slot's lock is taken only by
// its thread and by closeAll(), so connections come and go without a lock other threads share.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/http/fd_conn.h"

namespace platform::http::internal {

class ConnSlots {
public:
    class Slot {
    public:
        explicit Slot(ConnSlots& slots);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // Holds `conn` until drop(); false, and nothing held, once closeAll() has run.
        bool hold(FdConn* conn);
        void drop();

    private:
        friend class ConnSlots;
        ConnSlots& slots_;
        std::mutex mu_;
        FdConn* conn_ = nullptr;
        Slot* prev_ = nullptr;
        Slot* next_ = nullptr;
    };

    ConnSlots() = default;
    ConnSlots(const ConnSlots&) = delete;
    ConnSlots& operator=(const ConnSlots&) = delete;

    // Aborts every held connection; from then on no slot holds one.
    void closeAll();

private:
    std::mutex mu_;  // the list of slots
    Slot* first_ = nullptr;
    std::atomic<bool> closed_{false};
};

}  // namespace platform::http::internal
