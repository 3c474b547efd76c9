/*
 * Turns the static leases of the loaded dhcp package into plain records and finds the ones that
 * use a given tag.
 */
#include "service/lan/dhcp_hosts.h"

#include "uci/tree.h"

namespace service {

std::vector<DhcpHost> readDhcpHosts() {
    std::vector<DhcpHost> hosts;
    for (auto& section : uci::GetSections("dhcp", "host").value_or(std::vector<std::string>{})) {
        auto opt = [&](const char* option) { return uci::GetLast("dhcp", section, option).value_or(""); };
        hosts.push_back(DhcpHost{
            .mac = opt("mac"), .ip = opt("ip"), .name = opt("name"), .tag = opt("tag"), .tagTitle = opt("tag_title")});
        // Moved only after the reads: `opt` holds `section` by reference, so an earlier move would
        // spoil its lookups.
        hosts.back().section = std::move(section);
    }
    return hosts;
}

std::vector<std::string> hostsWithTag(const std::vector<DhcpHost>& hosts, const std::string& tag) {
    std::vector<std::string> sections;
    for (const auto& h : hosts) {
        if (h.tag == tag) sections.push_back(h.section);
    }
    return sections;
}

}  // namespace service
