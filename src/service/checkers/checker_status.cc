/*
 * Maps each status to its reply text.
 */
#include "service/checkers/checker_status.h"

namespace service {

std::string statusText(NetworkOnlineStatus status) {
    // There is no default label, so a compiler can warn when a new enumerator lacks a case.
    switch (status) {
        case netDetecting:
            return "netDetecting";
        case dnsFailed:
            return "dnsFailed";
        case netFailed:
            return "netFailed";
        case softSourceFailed:
            return "softSourceFailed";
        case netSuccess:
            return "netSuccess";
    }
    return "unknown";
}

}  // namespace service
