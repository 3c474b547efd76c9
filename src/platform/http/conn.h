// A connected byte stream: a socket, or one handed over by the server with bytes it had read ahead.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/io.h"

namespace platform::http {

class Conn : public io::Reader, public io::Writer {
public:
    // A read or write still blocked at the deadline fails with "i/o timeout"; nullopt clears it.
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
