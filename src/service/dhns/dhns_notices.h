// The notices of the hook sub-commands: a network change and a lease found by the DHCP probe.
#pragma once

#include <string>

#include "platform/io.h"

namespace service {

class ServiceBackend;

// Status 200 with the text as the bare body, or an error status with a plain-text error.
struct NoticeReply {
    int status = 200;
    std::string text;
};

// "uciChange", or "ifaceEvent" with ["up" or "down", interface]: raises the interface-change
// event, "OK". Anything else: 400 "error event"; a body that does not decode: 400 with why.
NoticeReply DhnsChange(ServiceBackend& s, platform::io::Reader& body);

// A lease with address, mask and gateway: recorded, the lease event raised, "Found DHCP Server".
// Without one of the three: 400 "empty ip", nothing recorded.
NoticeReply DhcpValid(ServiceBackend& s, platform::io::Reader& body);

}  // namespace service
