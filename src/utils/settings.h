// Hosts and other values of the process that the operator, or a test, may
// change. Each has a default of ours; read them at the time of use.
#pragma once

#include <string>

namespace utils {

// Answers GET /s with the caller's public address as plain text.
std::string addressEchoHost();
void setAddressEchoHost(std::string host);

}  // namespace utils
