// The Samba configuration template's edit that lets the quick shares' settings reach root.
#pragma once

#include "platform/error.h"

namespace service {

inline constexpr const char* kSambaTemplate = "/etc/samba/smb.conf.template";

// Comments out every template line that names invalid users, again on every run (a line
// already commented gets one more "#"). The file is replaced whole, keeping its mode.
platform::Error enableRoot();

}  // namespace service
