// How far the router reaches the Internet, as the reachability checkers grade it.
#pragma once

#include <string>

namespace service {

enum NetworkOnlineStatus : int {
    netDetecting = 0,      // no result yet, or a check is under way
    dnsFailed = 1,         // no home target by name, but a public resolver by address
    netFailed = 2,         // nothing reachable
    softSourceFailed = 3,  // a home target reachable, the package feed not
    netSuccess = 4,        // everything reachable (or no feed configured)
};

// The text replies carry: "netDetecting", ..., "unknown" for any other value.
std::string statusText(NetworkOnlineStatus status);

}  // namespace service
