// Reading a request head. The buffer grows only as bytes come, and a connection may hold a
// few KiB of an unfinished head on its own account; more comes from a budget that all the
// server's connections share, so clients that stall in large heads cannot hold much memory.
#pragma once

#include <atomic>
#include <boost/system/error_code.hpp>
#include <cstddef>

#include "platform/http/internal/body_reader.h"

namespace platform::http::internal {

// Bytes of unfinished request heads beyond each connection's own share, for one server.
class HeadBudget {
public:
    explicit HeadBudget(size_t bytes) : left_(bytes) {}
    // False when fewer than `n` bytes are left.
    bool take(size_t n);
    void give(size_t n) { left_.fetch_add(n, std::memory_order_relaxed); }

private:
    std::atomic<size_t> left_;
};

// Reads until `parser` has the whole head of at most Go's default limit (1 MiB and 4 KiB);
// Beast's errors as read_header gives them, and header_limit also when the budget is spent
// or a field is too long for Beast to keep.
// Afterwards the buffer holds only the bytes read past the head, and no budget.
boost::system::error_code readHead(ConnStream& stream, ConnBuffer& buffer, RequestParser& parser, HeadBudget& budget);

}  // namespace platform::http::internal
