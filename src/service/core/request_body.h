// Request bodies decoded as JSON through a pool of reusable buffers.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/reader.h"

namespace service {

// Growable byte buffers lent out one per request. A buffer comes back empty
// and keeps its capacity, unless it grew past kMaxKept: then it is dropped,
// so that one large request does not pin its memory. At most kMaxIdle wait.
class BodyBufferPool {
public:
    static constexpr size_t kNewCapacity = 4096;
    static constexpr size_t kMaxKept = 64 * 1024;
    static constexpr size_t kMaxIdle = 16;

    // Handed back to the pool when it goes.
    class Lease {
    public:
        Lease(BodyBufferPool& pool, std::unique_ptr<std::string> buf) : pool_(pool), buf_(std::move(buf)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.put(std::move(buf_)); }
        std::string& operator*() { return *buf_; }
        std::string* operator->() { return buf_.get(); }

    private:
        BodyBufferPool& pool_;
        std::unique_ptr<std::string> buf_;
    };

    Lease borrow();
    size_t idle() const;

private:
    void put(std::unique_ptr<std::string> buf);

    mutable std::mutex mu_;
    std::vector<std::unique_ptr<std::string>> idle_;
};

// The process-wide pool.
BodyBufferPool& bodyBufferPool();

// Appends everything `body` yields to `out`; a read error is returned unchanged.
platform::Error readAll(platform::io::Reader& body, std::string& out);

// Reads the whole body and decodes it into `record`. Read and decoding errors
// come back unchanged; the record may be partly filled after a type error.
// The body is not closed here.
template <class T>
platform::Error getBody(T& record, platform::io::Reader& body) {
    auto buf = bodyBufferPool().borrow();
    if (platform::Error e = readAll(body, *buf)) return e;
    return platform::json::unmarshal(*buf, record);
}

}  // namespace service
