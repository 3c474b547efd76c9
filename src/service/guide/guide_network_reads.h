// What the guide reads back of an interface in `network`, each read from the file as it is now.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace service {

struct IPAndMask {
    std::string ip;
    std::string mask;  // dotted; empty when neither a prefix length nor a netmask is stored
};

// From the first ipaddr value: "ADDR/LEN" gives the address and LEN as a mask (an unreadable
// LEN counts as 0); a bare address takes the first netmask value. Nothing stored: both empty.
IPAndMask uciGetIPAndMask(std::string_view iface);

struct DNSClient {
    std::string proto;                 // "manual" when peerdns is "0", else "auto"
    std::vector<std::string> servers;  // the stored dns values for "manual"; empty for "auto"
};

DNSClient uciGetNetDNSClient(std::string_view iface);

// Whether network.wan has a protocol: a router without one has no WAN to set up.
bool IsWanPresent();

}  // namespace service
