// The two events of namespace access, raised by the hook notices: an interface change and a
// lease found on the LAN. Each sets its flag; one controller task at a time works them off.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "models/dhns.h"
#include "platform/context.h"

namespace service {

class DhnsEvents {
public:
    // Starts the controller task; called when an event finds none running. The task clears
    // the running mark itself, under the same lock, when it finds no flag set.
    std::function<void()> startController;

    // Raises the interface-change event.
    void sentIfaceEvent();
    // Records `lease` as the last one, wakes the probe's watcher and raises the lease event.
    void leaseEvent(models::DhcpInfo lease);
    // Forgets the recorded lease and its pending event (the probe was stopped).
    void dropLease();

    struct State {
        bool ifaceChange = false;
        bool dhcpChange = false;
        bool dhnsRunning = false;
        std::optional<models::DhcpInfo> lastDhcp;
        // Wakes the probe's watcher; empty when no watcher waits.
        platform::CancelFunc dhcpGot;
    };
    State state() const;

    // The events one pass of the controller works off.
    struct Pass {
        bool ifaceChange = false;
        bool dhcpChange = false;
        std::optional<models::DhcpInfo> lease;
    };
    // Takes both flags and clears them. When neither was set the running mark is cleared in the
    // same step and there is no pass: the controller ends, and the next event starts a new one.
    std::optional<Pass> beginPass();

    // Installs the wake-up of a new watcher; false when one already waits.
    bool installWatcher(platform::CancelFunc wake);
    // The watcher gave up waiting.
    void dropWatcher();

private:
    // Sets the running mark after `raise` and starts the controller when it was not set.
    void raiseWith(const std::function<void(State&)>& raise);

    mutable std::mutex mu_;
    State state_;
};

}  // namespace service
