// A destination that can be pointed at a second writer and back while the process logs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lib/logger/writer.h"

namespace logger {

class SwitchWriter : public Writer {
public:
    explicit SwitchWriter(std::shared_ptr<Writer> first);
    platform::Result<size_t> Write(std::span<char> line) override;
    // With a writer: false and no change while the second writer is selected; else stores it as
    // the second writer, selects it and returns true. With none: selects the first writer again.
    bool Switch(std::shared_ptr<Writer> writer);

private:
    std::atomic<uint32_t> idx_{0};
    // Guards the slots only, never a write: a line being written to the old second writer holds
    // its own reference while Switch stores a new one.
    std::mutex slots_;
    std::array<std::shared_ptr<Writer>, 2> w_;
};

}  // namespace logger
