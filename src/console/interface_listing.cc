/*
 * Turns the network status into a nested bullet list and prints it under a title. promptIpShow
 * reads the status, interfaceBullets flattens interfaces and ports into items with a level, and
 * the rendered text goes to printIpHeader. The tree exists only through the order and levels of
 * those items, so a port's lines must directly follow their interface.
 */
#include "console/interface_listing.h"

#include "platform/context.h"
#include "platform/strings.h"
#include "service/network/network_interfaces.h"

namespace console {

std::vector<platform::term::BulletItem> interfaceBullets(const std::vector<models::NetworkInterfaceInfo>& interfaces) {
    std::vector<platform::term::BulletItem> items;
    for (const auto& iface : interfaces) {
        items.push_back({0, platform::upperCase(iface.Name)});
        items.push_back({1, "IPv4: " + iface.Ipv4Addr});
        items.push_back({1, "IPv6: " + iface.Ipv6Addr});
        items.push_back({1, "DeviceName: " + iface.PortName});
        // Written even for an interface without ports, which then has nothing below this line.
        items.push_back({1, "Devices:"});
        for (const auto& port : iface.Ports) {
            items.push_back({2, "Name: " + port.Name});
            items.push_back({2, "Link: " + port.LinkState});
            items.push_back({2, "Speed: " + port.LinkSpeed});
        }
    }
    return items;
}

void printIpHeader(std::ostream& out, std::string_view title, std::string_view text, std::string_view prefix) {
    // For the 10 characters of "Interfaces" the rule is 11 dashes, as the colon counts too.
    out << title << ":\n" << std::string(title.size() + 1, '-') << '\n';
    for (std::string_view line : platform::split(text, '\n')) out << prefix << line << '\n';
    out << '\n';
    out.flush();
}

platform::Error promptIpShow(platform::term::Terminal& term) {
    auto status = service::NetworkInterfaceStatus(platform::Context::background());
    if (!status) return status.error();
    // A status that was read may still lack a Result; it counts as an empty list.
    const auto interfaces = status->Result ? status->Result->Interfaces : std::vector<models::NetworkInterfaceInfo>{};
    if (interfaces.empty()) {
        term.out() << "No interfaces found!" << std::endl;
        // Returned as well as printed, so the main menu prints it again after "error: " and ends.
        return platform::Error("No interfaces found");
    }
    printIpHeader(term.out(), "Interfaces", platform::term::renderBullets(interfaceBullets(interfaces)), "");
    return {};
}

}  // namespace console
