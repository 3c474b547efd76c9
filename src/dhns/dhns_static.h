// The address request that the back end sends to the namespace process for dheth1.
#pragma once

#include <string>

#include "platform/json/record.h"

namespace dhns {

struct DhnsStatic {
    std::string IP;
    std::string Mask;
    std::string Gateway;  // empty for none
    // Test the Internet through the address, then remove it again.
    bool NetworkCheck = false;
};

}  // namespace dhns

template <>
constexpr auto platform::json::fields<dhns::DhnsStatic>() {
    return std::tuple{json::field("ip", &dhns::DhnsStatic::IP), json::field("mask", &dhns::DhnsStatic::Mask),
                      json::field("gateway", &dhns::DhnsStatic::Gateway),
                      json::field("networkCheck", &dhns::DhnsStatic::NetworkCheck)};
}
