// The waits of the namespace-access controller, behind one seam so that tests run them on a
// clock of their own instead of sleeping.
#pragma once

#include <chrono>
#include <memory>

#include "platform/context.h"

namespace service {

class DhnsClock {
public:
    virtual ~DhnsClock() = default;
    // Waits `d`: true when it passed, false when `ctx` ended first.
    virtual bool sleep(const platform::Context& ctx, std::chrono::milliseconds d) = 0;
};

// The monotonic clock.
std::shared_ptr<DhnsClock> systemDhnsClock();

}  // namespace service
