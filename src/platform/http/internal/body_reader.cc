#include "platform/http/internal/body_reader.h"

#include <boost/beast/http/read.hpp>

namespace platform::http::internal {

namespace http = boost::beast::http;

Result<size_t> BodyReader::read(char* buf, size_t n) {
    if (n == 0 || done()) return 0;
    if (error_) return fail(error_);
    if (expectContinue_ && !continueSent_) {
        continueSent_ = true;
        if (auto err = conn_.write("HTTP/1.1 100 Continue\r\n\r\n")) {
            error_ = err;
            return fail(err);
        }
    }
    buffer_.reserve(64 * 1024);  // large bodies arrive in large reads, not 512-byte ones
    for (;;) {
        auto& body = parser_.get().body();
        body.data = buf;
        body.size = n;
        body.more = true;
        boost::system::error_code ec;
        Error thrown;
        try {
            http::read_some(stream_, buffer_, parser_, ec);
        } catch (const std::exception& e) {
            // A trailer field too long for Beast to keep.
            thrown = Error(e.what());
        }
        if (ec == http::error::need_buffer) ec = {};
        size_t got = n - parser_.get().body().size;
        if (ec || thrown) {
            // A body cut short reads as Go's io.ErrUnexpectedEOF; a broken connection keeps its own text.
            error_ = thrown ? thrown : stream_.error() ? stream_.error() : Error("unexpected EOF");
            if (got > 0) return got;
            return fail(error_);
        }
        if (got > 0 || done()) return got;
    }
}

bool BodyReader::discard(size_t limit) {
    char scratch[8192];
    size_t total = 0;
    while (!done() && total <= limit) {
        auto got = read(scratch, sizeof scratch);
        if (!got || *got == 0) break;
        total += *got;
    }
    return done();
}

}  // namespace platform::http::internal
