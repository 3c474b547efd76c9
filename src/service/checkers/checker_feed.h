// The package feed that the home check tests.
#pragma once

#include <string>

#include "platform/error.h"

namespace service {

// The signature file of the first "*_base" feed of /etc/opkg/distfeeds.conf:
// its URL without one trailing "/", then "/Packages.sig". Errors: the read
// error, or "feed not found".
platform::Result<std::string> getDistFeedUrlForCheck();

}  // namespace service
