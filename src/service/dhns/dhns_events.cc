/*
 * Keeps the pending events, the last lease and the watcher's wake-up behind one mutex. Raising an
 * event sets its flag and the running mark in one locked step, and beginPass clears that mark in
 * the same way. An event therefore either reaches the running controller or starts a new one.
 */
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
    // Called outside the lock, since the mutex is not recursive and the started task takes it in
    // beginPass.
    if (!wasRunning && startController) startController();
}

void DhnsEvents::sentIfaceEvent() {
    raiseWith([](State& s) { s.ifaceChange = true; });
}

void DhnsEvents::leaseEvent(models::DhcpInfo lease) {
    platform::CancelFunc wake;
    raiseWith([&](State& s) {
        // Taking the wake-up out empties the slot, so a new watcher can be installed.
        wake = std::exchange(s.dhcpGot, nullptr);
        s.dhcpChange = true;
        s.lastDhcp = std::move(lease);
    });
    // Outside the lock; it never blocks.
    if (wake) wake();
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

std::optional<DhnsEvents::Pass> DhnsEvents::beginPass() {
    std::lock_guard lock(mu_);
    // The flags are cleared but the lease is copied, and it stays recorded until dropLease.
    Pass pass{std::exchange(state_.ifaceChange, false), std::exchange(state_.dhcpChange, false), state_.lastDhcp};
    if (!pass.ifaceChange && !pass.dhcpChange) {
        state_.dhnsRunning = false;
        return std::nullopt;
    }
    return pass;
}

bool DhnsEvents::installWatcher(platform::CancelFunc wake) {
    std::lock_guard lock(mu_);
    if (state_.dhcpGot) return false;
    state_.dhcpGot = std::move(wake);
    return true;
}

void DhnsEvents::dropWatcher() {
    std::lock_guard lock(mu_);
    state_.dhcpGot = nullptr;
}

}  // namespace service
