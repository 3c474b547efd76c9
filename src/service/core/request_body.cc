/*
 * Lends out reusable string buffers and reads streams into them. A lease returns its buffer
 * through put, which decides whether to keep it.
 */
#include "service/core/request_body.h"

#include <algorithm>

namespace service {

BodyBufferPool::Lease BodyBufferPool::borrow() {
    std::unique_ptr<std::string> buf;
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            buf = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!buf) {
        buf = std::make_unique<std::string>();
        buf->reserve(kNewCapacity);
    }
    return Lease(*this, std::move(buf));
}

void BodyBufferPool::put(std::unique_ptr<std::string> buf) {
    // Judged by capacity, not length: a buffer that once grew past 64 KiB is freed even if its
    // last body was short.
    if (buf->capacity() > kMaxKept) return;
    buf->clear();
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(buf));
}

size_t BodyBufferPool::idle() const {
    std::lock_guard lock(mu_);
    return idle_.size();
}

BodyBufferPool& bodyBufferPool() {
    static BodyBufferPool pool;
    return pool;
}

platform::Error readAll(platform::io::Reader& body, std::string& out) {
    constexpr size_t kMinRead = 512;
    size_t len = out.size();
    for (;;) {
        // Keeps at least 512 bytes free for each read. With capacity 4096 and 4000 bytes read, 96
        // are left, so the string grows to 4512.
        if (out.size() - len < kMinRead) out.resize(std::max(out.capacity(), len + kMinRead));
        auto n = body.read(out.data() + len, out.size() - len);
        if (!n) {
            out.resize(len);
            return n.error();
        }
        if (*n == 0) break;
        len += *n;
    }
    out.resize(len);
    return {};
}

}  // namespace service
