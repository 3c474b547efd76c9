/*
 * The system clock's sleep is a wait on the context, so cancelling the context cuts it short.
 */
#include "service/dhns/dhns_clock.h"

namespace service {
namespace {

class SystemDhnsClock : public DhnsClock {
public:
    // waitFor is true when the context ended, hence the negation.
    bool sleep(const platform::Context& ctx, std::chrono::milliseconds d) override { return !ctx.waitFor(d); }
};

}  // namespace

std::shared_ptr<DhnsClock> systemDhnsClock() { return std::make_shared<SystemDhnsClock>(); }

}  // namespace service
