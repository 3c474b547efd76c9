// Reading JSON values one after another from a stream (json.Decoder).
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/reader.h"

namespace platform::json {

class Decoder {
public:
    explicit Decoder(io::Reader& in) : in_(in) {}

    // Reads the next value and decodes it into `v`. What follows the value stays
    // unread for the next call. At the end of the stream: "EOF", or
    // "unexpected EOF" inside a value. A read or syntax error sticks.
    template <class T>
    Error decode(T& v) {
        auto text = readValue();
        if (!text) return text.error();
        Error e = detail::decodeValid(*text, v);
        scanp_ += text->size();
        return e;
    }

    // Bytes read from the stream but not decoded yet.
    std::string_view buffered() const { return std::string_view(buf_.data() + scanp_, len_ - scanp_); }

private:
    Result<std::string_view> readValue();
    Error refill();

    io::Reader& in_;
    std::string buf_;  // bytes [0, len_) were read; the rest is room for the next read
    size_t len_ = 0;
    size_t scanp_ = 0;  // where the next value starts
    Scanner scan_;
    Error err_;
};

}  // namespace platform::json
