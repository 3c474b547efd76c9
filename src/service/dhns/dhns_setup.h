// Namespace access at service start: switched off for the life of the process by the program's
// own option main.disable_dhns "1", or the connection bus is made.
#pragma once

namespace service {

class ServiceBackend;

// The last step of the construction; reads the option once.
void setupDhns(ServiceBackend& s);

// Stops the DHCP probe on the LAN (its PID file names it) and forgets its lease.
void stopUdhcpc(ServiceBackend& s);

}  // namespace service
