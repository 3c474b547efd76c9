// Test destinations for loggers: one that keeps every line, one that fails every write.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "lib/logger/writer.h"

namespace loggertest {

class CaptureWriter : public logger::Writer {
public:
    platform::Result<size_t> Write(std::span<char> line) override {
        std::lock_guard lock(mut_);
        lines_.emplace_back(line.begin(), line.end());
        return line.size();
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mut_);
        return lines_;
    }

private:
    std::mutex mut_;
    std::vector<std::string> lines_;
};

class FailingWriter : public logger::Writer {
public:
    platform::Result<size_t> Write(std::span<char>) override { return platform::fail("disk full"); }
};

}  // namespace loggertest
