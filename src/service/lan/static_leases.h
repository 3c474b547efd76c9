// Static leases: `host` sections of dhcp, each fixing a device's address, name
// or DHCP tag.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"
#include "service/core/lan_status.h"
#include "service/lan/dhcp_hosts.h"
#include "service/lan/dhcp_records.h"

namespace service {

// One host as the pages show it; its tag's name, title and gateway come from
// `tags` (by name), or only the stored title when it names no tag.
LANStaticAssigned leaseOf(const DhcpHost& host, const std::map<std::string, LANCtrlDhcpTagInfo>& tags);

// The leases of the loaded dhcp package that have a MAC, in file order.
std::vector<LANStaticAssigned> getStaticAssignedDevices(const std::vector<LANCtrlDhcpTagInfo>& tags);

// Adds, replaces ("modify") or deletes the lease of one MAC.
platform::Error StaticDeviceConfig(const platform::Context& ctx, platform::io::Reader& body);

platform::Result<LANCtrlStaticAssignedResponse> GetListStaticDevices(const platform::Context& ctx);

}  // namespace service
