// Adapts a Conn to Beast's synchronous stream concepts.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "platform/http/conn.h"

namespace platform::http::internal {

class ConnStream {
public:
    // Keeps a pointer only: the Conn must outlive the stream.
    explicit ConnStream(Conn& conn) : conn_(&conn) {}

    // Makes at most one read on the connection, into the first buffer with room, so a short count
    // is normal and the caller calls again for more.
    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
        ec = {};
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            boost::asio::mutable_buffer b = *it;
            // Skipped because a read into no room could return 0, which is taken for the end of
            // the stream below.
            if (b.size() == 0) continue;
            auto got = conn_->read(static_cast<char*>(b.data()), b.size());
            if (!got) {
                error_ = got.error();
                // Beast needs an error_code, so any read failure gets this one; error() has the
                // real cause.
                ec = boost::asio::error::connection_reset;
                return 0;
            }
            if (*got == 0) ec = boost::asio::error::eof;
            return *got;
        }
        return 0;
    }

    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers) {
        return orThrow([&](boost::system::error_code& ec) { return read_some(buffers, ec); });
    }

    // Writes the whole sequence, not just a part. With buffers of 10 and 20 bytes it returns 30;
    // if the second write fails it returns 10 with broken_pipe, not counting what may have gone
    // out of the second.
    template <class ConstBuffers>
    size_t write_some(const ConstBuffers& buffers, boost::system::error_code& ec) {
        ec = {};
        size_t total = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            boost::asio::const_buffer b = *it;
            if (auto err = conn_->write(std::string_view(static_cast<const char*>(b.data()), b.size()))) {
                error_ = err;
                ec = boost::asio::error::broken_pipe;
                return total;
            }
            total += b.size();
        }
        return total;
    }

    template <class ConstBuffers>
    size_t write_some(const ConstBuffers& buffers) {
        return orThrow([&](boost::system::error_code& ec) { return write_some(buffers, ec); });
    }

    // The connection's own error behind the last failed call.
    const Error& error() const { return error_; }

private:
    // The throwing forms the stream concepts also ask for.
    template <class Call>
    static size_t orThrow(Call call) {
        boost::system::error_code ec;
        size_t n = call(ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }

    Conn* conn_;
    // Not cleared by a later success, so it means something only after a call has failed.
    Error error_;
};

}  // namespace platform::http::internal
