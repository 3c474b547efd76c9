// Checks on the values a LAN-control request carries before they reach the
// dhcp, eqos and firewall configuration, and small helpers those writes share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/decoder.h"

namespace service {

// Six hex octets joined by ":", either letter case.
bool isMacAddress(std::string_view text);
// A dotted IPv4 address (no IPv6 form of one).
bool isIPv4Address(std::string_view text);
// MACs compared without regard to letter case.
bool sameMac(std::string_view a, std::string_view b);
// Fails with "control characters are not allowed" when any value holds one:
// such a value would reach dnsmasq's configuration.
platform::Error refuseControlCharacters(const std::vector<std::string>& values);

// Sections of a package to remove one after another, in an order where no removal
// shifts the "@type[N]" position of one still to come: positions from the last
// to the first, then the named sections (a named one counts in those positions).
std::vector<std::string> removalOrder(std::vector<std::string> sections);

// Shell lines that remove one section of a package and commit the package.
void removeAndCommit(std::vector<std::string>& lines, const std::string& pkg, const std::string& section);

// The request's first JSON value; what follows it is never read.
template <class T>
platform::Error decodeFirst(platform::io::Reader& body, T& record) {
    platform::json::Decoder decoder(body);
    return decoder.decode(record);
}

}  // namespace service
