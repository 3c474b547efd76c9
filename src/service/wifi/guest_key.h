// The key a new guest Wi-Fi interface gets, and the one shown for a guest interface that has
// none: this router's own, never one every router shares.
#pragma once

#include <string>

#include "platform/context.h"

namespace service::wifi {

// The configured default key when there is one; else the key kept in the program's own
// settings (tarnvale.main.guest_key); else a new one, 16 letters and digits from the
// kernel's random source, stored there first. A key stored on the interface itself still
// wins over this one where the caller reads it.
std::string guestKey(const platform::Context& ctx);

}  // namespace service::wifi
