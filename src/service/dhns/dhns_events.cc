#include "service/dhns/dhns_events.h"

namespace service {

void DhnsEvents::raiseWith(const std::function<void(State&)>& raise) {
    bool wasRunning;
    {
        std::lock_guard lock(mu_);
        raise(state_);
        wasRunning = state_.dhnsRunning;
        state_.dhnsRunning = true;
    }
    if (!wasRunning && startController) startController();
}

void DhnsEvents::sentIfaceEvent() {
    raiseWith([](State& s) { s.ifaceChange = true; });
}

void DhnsEvents::leaseEvent(models::DhcpInfo lease) {
    raiseWith([&lease](State& s) {
        s.dhcpChange = true;
        s.lastDhcp = std::move(lease);
    });
}

void DhnsEvents::dropLease() {
    std::lock_guard lock(mu_);
    state_.lastDhcp.reset();
    state_.dhcpChange = false;
}

DhnsEvents::State DhnsEvents::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

}  // namespace service
