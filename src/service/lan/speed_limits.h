// Speed limits (eqos `device` sections, by address) and access blocks
// (firewall rules "BL_<MAC>" that reject a MAC's traffic to the WAN), and how
// they join the devices of the LAN.
#pragma once

#include <string>
#include <vector>

#include "models/network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/lan/device_records.h"
#include "service/lan/dhcp_hosts.h"

namespace service {

struct SpeedLimits {
    std::vector<LANCtrlSpeedLimitItem> blocks;  // by MAC, upper case
    std::vector<LANCtrlSpeedLimitItem> limits;  // by address
};

// Whether a firewall rule with these options blocks a device.
bool isBlockRule(const std::string& name, const std::string& target, const std::string& srcMac);

// From the eqos and firewall packages, read afresh.
platform::Result<SpeedLimits> getSpeedLimits();

// A device row's item with the block of its MAC and the limit of its address,
// either of which may be absent.
LANCtrlSpeedLimitItem withLimits(LANCtrlSpeedLimitItem row, const LANCtrlSpeedLimitItem* block,
                                 const LANCtrlSpeedLimitItem* limit);

// The limits, each with its device's MAC and block, then the blocks of the
// other devices on the LAN, each with its host name from the static leases.
std::vector<LANCtrlSpeedLimitItem> limitList(SpeedLimits limits, const std::vector<models::DeviceInfo>& neighbours,
                                             const std::vector<DhcpHost>& hosts);

platform::Result<LANCtrlSpeedLimitResponse> GetListSpeedLimitedDevices(const platform::Context& ctx);

}  // namespace service
