// Namespace access at service start: switched off for the life of the process by the program's
// own option main.disable_dhns "1" (a running probe is stopped), or the connection bus and the
// controller are made.
#pragma once

namespace service {

class ServiceBackend;

// The last step of the construction; reads the option once.
void setupDhns(ServiceBackend& s);

}  // namespace service
