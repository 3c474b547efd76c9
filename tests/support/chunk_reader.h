// A reader that hands its data out in pieces of at most `step` bytes, so parsers
// meet every split of their input; at the end it may fail instead of ending.
#pragma once

#include <algorithm>
#include <string>

#include "platform/io.h"

namespace testsupport {

class ChunkReader : public platform::io::Reader {
public:
    ChunkReader(std::string data, size_t step, std::string error = "")
        : data_(std::move(data)), step_(step), error_(std::move(error)) {}
    platform::Result<size_t> read(char* buf, size_t n) override {
        if (pos_ == data_.size() && !error_.empty()) return platform::fail(error_);
        size_t k = std::min({n, step_, data_.size() - pos_});
        data_.copy(buf, k, pos_);
        pos_ += k;
        return k;
    }

private:
    std::string data_;
    size_t step_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace testsupport
