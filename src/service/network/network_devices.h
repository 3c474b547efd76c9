// The LAN neighbours, from the kernel's ARP table.
#pragma once

#include <string_view>
#include <vector>

#include "models/network.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The complete entries (flags 0x2) of an ARP table text whose device is `device`, in
// table order, with the MAC in upper case.
std::vector<models::DeviceInfo> arpNeighbours(std::string_view table, std::string_view device);

// The neighbours on the LAN's device, [] when there are none. Fails when the LAN
// is down or its device unknown, and when the ARP table cannot be read.
platform::Result<models::DeviceListResponse> NetworkDeviceList(const platform::Context& ctx);

}  // namespace service
