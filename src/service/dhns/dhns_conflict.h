// The rescue addresses and the WAN/LAN clash: a LAN whose network overlaps the WAN's is moved
// to a rescue address, so that the router stays reachable on its LAN.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/context.h"
#include "platform/net/ip.h"
#include "service/dhns/dhns_sections.h"

namespace service {

// 192.168.100.1, else 192.168.101.1: the first that none of `nets` contains; empty when both are.
std::string rescueAddress(std::initializer_list<platform::net::IPNet> nets);

// Whether dheth1 should hold a rescue address next to an up WAN: the LAN is a client, or the
// router's DHCP service on the LAN is off (dhcp.lan.ignore). On an overlap of the two networks
// the LAN's ipaddr moves to a free rescue address, keeping a "/N" it was written with, and the
// answer is false.
bool dhnsConflictWanAndLan(const platform::Context& ctx, const NetworkSecInfo& wan, const NetworkSecInfo& lan);

}  // namespace service
