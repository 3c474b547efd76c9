// The DHCP probe on the LAN: a udhcpc that reports a lease from a foreign server through its
// event script, and names itself in a PID file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/context.h"
#include "service/dhns/dhns_events.h"

namespace service {

// The probe's process id from its PID file; 0 when the file is missing or holds no number.
int64_t probePid();
// Whether `pid` is a running udhcpc. A PID file can outlive its probe, and the number may
// since have gone to another process, which must never be taken for the probe or killed.
bool probeRunning(int64_t pid);
void removeProbePidFile();

// The shell line that starts the probe on `device`.
std::string udhcpcLine(const std::string& device);

// Stops a running probe, removes its PID file, and forgets its lease.
void stopUdhcpc(const platform::Context& ctx, DhnsEvents& events);

}  // namespace service
