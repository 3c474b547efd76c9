// Bringing smartd's device list up to date after a disk came or went.
#pragma once

namespace service {

// Every SMART disk becomes a monitored device (temperature difference 5, critical 50, unless
// the settings already hold the device); the global part and the tasks stay as read. When the
// settings or the disk list cannot be read, nothing is written.
void SmartReloadDisks();

}  // namespace service
