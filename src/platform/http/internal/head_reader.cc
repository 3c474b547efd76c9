#include "platform/http/internal/head_reader.h"

#include <boost/beast/http/read.hpp>
#include <limits>
#include <stdexcept>

namespace platform::http::internal {

namespace bhttp = boost::beast::http;

namespace {
// Go's default limit on the request head.
constexpr size_t kMaxHeaderBytes = (1 << 20) + 4096;
// What a connection may hold of a head without asking the budget: most heads are far smaller.
constexpr size_t kOwnHeadBytes = 8 * 1024;
}  // namespace

bool HeadBudget::take(size_t n) {
    size_t left = left_.load(std::memory_order_relaxed);
    do {
        if (left < n) return false;
    } while (!left_.compare_exchange_weak(left, left - n, std::memory_order_relaxed));
    return true;
}

boost::system::error_code readHead(ConnStream& stream, ConnBuffer& buffer, RequestParser& parser, HeadBudget& budget) {
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(boost::none);
    // Bytes left from the last request (a pipelined one) are the connection's own.
    size_t own = std::max(kOwnHeadBytes, buffer.size() + 512);
    // A large head or body before leaves a large buffer behind: keep only what reads need.
    auto trim = [&] {
        if (buffer.capacity() > own) buffer.shrink_to_fit();
    };
    trim();
    size_t taken = 0;
    boost::system::error_code ec;
    for (;;) {
        buffer.max_size(own + taken);
        try {
            bhttp::read_header(stream, buffer, parser, ec);
        } catch (const std::length_error&) {
            // A field of 64 KiB or more: Beast keeps shorter ones only.
            ec = bhttp::error::header_limit;
        }
        if (ec != bhttp::error::buffer_overflow) break;
        // Twice the room each time, up to just past the limit, which the parser then enforces.
        size_t more = std::min(own + taken, kMaxHeaderBytes + 1 - std::min(kMaxHeaderBytes, own + taken));
        if (more == 0 || !budget.take(more)) {
            ec = bhttp::error::header_limit;
            break;
        }
        taken += more;
    }
    budget.give(taken);
    buffer.max_size(std::numeric_limits<size_t>::max());
    trim();
    return ec;
}

}  // namespace platform::http::internal
