// The version texts of the program. The build may set the revision and the date with
// -DTARNVALE_BUILD_VERSION="..." and -DTARNVALE_BUILD_DATE="..."; they are empty otherwise.
#pragma once

#include "platform/flags/app.h"
#include "service/system_version.h"

#ifndef TARNVALE_BUILD_VERSION
#define TARNVALE_BUILD_VERSION ""
#endif
#ifndef TARNVALE_BUILD_DATE
#define TARNVALE_BUILD_DATE ""
#endif

namespace cmd {

inline constexpr const char* Version = service::kTarnvaleVersion;
inline constexpr const char* BuildVersion = TARNVALE_BUILD_VERSION;
inline constexpr const char* BuildDate = TARNVALE_BUILD_DATE;

// `version`: the version alone, or with `more` the version, revision and date on one line.
platform::flags::Command versionCommand();

}  // namespace cmd
