// The request body as a Reader over Beast's parser: chunked and sized bodies alike,
// with "100 Continue" sent on the first read when the client asked for it.
#pragma once

#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "platform/http/internal/conn_buffer.h"
#include "platform/http/internal/conn_stream.h"

namespace platform::http::internal {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

class BodyReader : public io::Reader {
public:
    BodyReader(Conn& conn, ConnStream& stream, ConnBuffer& buffer, RequestParser& parser, bool expectContinue)
        : conn_(conn), stream_(stream), buffer_(buffer), parser_(parser), expectContinue_(expectContinue) {}

    Result<size_t> read(char* buf, size_t n) override;

    bool done() const { return parser_.is_done(); }
    // The client waits for "100 Continue" that was never sent, so it holds the body back.
    bool heldBack() const { return expectContinue_ && !continueSent_ && !done(); }
    // Reads and drops up to `limit` more bytes; true when the body then has ended.
    bool discard(size_t limit);

private:
    Conn& conn_;
    ConnStream& stream_;
    ConnBuffer& buffer_;
    RequestParser& parser_;
    bool expectContinue_;
    bool continueSent_ = false;
    Error error_;
};

}  // namespace platform::http::internal
