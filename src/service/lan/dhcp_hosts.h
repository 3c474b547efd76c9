// The `host` sections of dhcp (static leases) as the store holds them.
#pragma once

#include <string>
#include <vector>

namespace service {

struct DhcpHost {
    std::string section;  // name, or "@host[N]"
    std::string mac;      // as stored
    std::string ip;
    std::string name;
    std::string tag;
    std::string tagTitle;
};

// In file order; none when dhcp cannot be read.
std::vector<DhcpHost> readDhcpHosts();

// The sections of the hosts that use `tag`.
std::vector<std::string> hostsWithTag(const std::vector<DhcpHost>& hosts, const std::string& tag);

}  // namespace service
