#include "lib/logger/switch_writer.h"

namespace logger {

SwitchWriter::SwitchWriter(std::shared_ptr<Writer> first) : w_{std::move(first), nullptr} {}

platform::Result<size_t> SwitchWriter::Write(std::span<char> line) {
    std::shared_ptr<Writer> selected;
    {
        std::lock_guard lock(slots_);
        selected = w_[idx_.load()];
    }
    return selected->Write(line);
}

bool SwitchWriter::Switch(std::shared_ptr<Writer> writer) {
    std::lock_guard lock(slots_);
    if (!writer) {
        idx_.store(0);
        return true;
    }
    if (idx_.load() == 1) return false;
    // Stored before it is selected, so no line reaches an empty slot.
    w_[1] = std::move(writer);
    idx_.store(1);
    return true;
}

}  // namespace logger
