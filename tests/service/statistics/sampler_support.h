// A clock moved by hand and a capture of the debug lines, for driving the
// traffic samplers without sleeping.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/logger/logger.h"
#include "service/statistics/statistics_item.h"

namespace servicetest {

class ManualClock : public service::SamplerClock {
public:
    // Wall time starts at a round Unix second, so sample times read plainly.
    static constexpr int64_t kStartUnix = 1700000000;

    service::Stamp now() override { return stamp_; }
    void advance(std::chrono::microseconds d) {
        stamp_.mono += d;
        stamp_.wall += d;
    }

private:
    service::Stamp stamp_{platform::SteadyClock::time_point{} + std::chrono::hours(1),
                          std::chrono::system_clock::time_point{} + std::chrono::seconds(kStartUnix)};
};

// The facility `service` with debugging on; its lines are kept.
class DebugLines {
public:
    DebugLines() {
        root_->AddHandler(logger::LogLevel::Debug, [this](logger::LogLevel, const std::string& text) {
            std::lock_guard lock(mu_);
            lines_.push_back(text);
        });
        facility_->SetDebug("service", true);
    }
    logger::Logger& log() { return *facility_; }
    std::vector<std::string> lines() {
        std::lock_guard lock(mu_);
        return lines_;
    }

private:
    std::shared_ptr<logger::Logger> root_ = logger::New(nullptr);
    std::shared_ptr<logger::Logger> facility_ = root_->NewFacility("service", "service logging");
    std::mutex mu_;
    std::vector<std::string> lines_;
};

}  // namespace servicetest
