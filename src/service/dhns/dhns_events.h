// The two events of namespace access, raised by the hook notices: an interface change and a
// lease found on the LAN. Each sets its flag; one controller task at a time works them off.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "models/dhns.h"

namespace service {

class DhnsEvents {
public:
    // Starts the controller task; called when an event finds none running. The task clears
    // the running mark itself, under the same lock, when it finds no flag set.
    std::function<void()> startController;

    // Raises the interface-change event.
    void sentIfaceEvent();
    // Records `lease` as the last one and raises the lease event.
    void leaseEvent(models::DhcpInfo lease);
    // Forgets the recorded lease and its pending event (the probe was stopped).
    void dropLease();

    struct State {
        bool ifaceChange = false;
        bool dhcpChange = false;
        bool dhnsRunning = false;
        std::optional<models::DhcpInfo> lastDhcp;
    };
    State state() const;

private:
    // Sets the running mark after `raise` and starts the controller when it was not set.
    void raiseWith(const std::function<void(State&)>& raise);

    mutable std::mutex mu_;
    State state_;
};

}  // namespace service
