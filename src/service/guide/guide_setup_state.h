// The first-run guide's state: whether the guide is still needed, and finishing it.
#pragma once

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Whether the root account's entry is still the factory one: the first line holding "root:"
// of /rom/etc/shadow and of /etc/shadow are equal. A read error of either is returned.
platform::Result<bool> checkNeedSetupFromShadow();

// need: tarnvale.main.show_guide is "1", setup is not "1" and the root password is the
// factory one; wifi: a Wi-Fi driver fits the router. Never an error.
platform::Result<models::GuideNeedSetupResponse> GuideNeedSetup(const platform::Context&);

// Turns the guide off for good when it is on; nothing to report either way.
void GuideFinishSetup(const platform::Context& ctx);

}  // namespace service
