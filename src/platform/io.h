// Byte streams, as Go's io.Reader and io.Writer, for bodies and pipes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::io {

class Reader {
public:
    virtual ~Reader() = default;
    // Up to `n` bytes into `buf`; 0 means the end of the stream.
    virtual Result<size_t> read(char* buf, size_t n) = 0;
};

class Writer {
public:
    virtual ~Writer() = default;
    // All of `data`, or an error.
    virtual Error write(std::string_view data) = 0;
};

class StringReader : public Reader {
public:
    explicit StringReader(std::string data) : data_(std::move(data)) {}
    Result<size_t> read(char* buf, size_t n) override {
        size_t k = std::min(n, data_.size() - pos_);
        data_.copy(buf, k, pos_);
        pos_ += k;
        return k;
    }

private:
    std::string data_;
    size_t pos_ = 0;
};

class StringWriter : public Writer {
public:
    Error write(std::string_view data) override {
        out += data;
        return {};
    }
    std::string out;
};

}  // namespace platform::io
