// A connected byte stream: a socket, or one handed over by the server with bytes it had read ahead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/io.h"

namespace platform::http {

// What Conn::sendFile fails with when the bytes have to go through write() instead.
inline const Error& errNoSendFile() {
    static const Error err("sendfile: not supported");
    return err;
}

class Conn : public io::Reader, public io::Writer {
public:
    // Sends up to `n` bytes of the file `fd` from `offset` to the peer without copying them
    // through this process: the count sent, 0 at the end of the file. Fails with
    // errNoSendFile(), having sent nothing, when the connection or the file cannot do that.
    virtual Result<size_t> sendFile([[maybe_unused]] int fd, [[maybe_unused]] int64_t offset,
                                    [[maybe_unused]] size_t n) {
        return fail(errNoSendFile());
    }
    // Once the deadline has passed a read or write fails with "i/o timeout", as Go's do, even
    // one that would not block; nullopt clears it.
    virtual void setReadDeadline(std::optional<SteadyClock::time_point> when) = 0;
    virtual void setWriteDeadline(std::optional<SteadyClock::time_point> when) = 0;
    // Shuts down the writing side; the peer reads the end of the stream.
    virtual Error closeWrite() = 0;
    // Unblocks reads and writes on other threads; the connection is dead afterwards. Thread-safe.
    virtual void abort() = 0;
    // Releases the connection; later calls do nothing.
    virtual void close() = 0;
    virtual std::string remoteAddr() const = 0;
};

using ConnPtr = std::unique_ptr<Conn>;

}  // namespace platform::http
