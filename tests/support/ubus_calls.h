// The command line of the ubus call that many operations start with, as the fake executor
// sees it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

inline const std::vector<std::string> kInterfaceDump = {"ubus", "-S", "call", "network.interface", "dump"};

}  // namespace testsupport
