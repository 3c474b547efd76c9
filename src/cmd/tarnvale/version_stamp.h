// The build stamp, written by the build into a generated source (cmake/build_stamp.cmake).
#pragma once

namespace cmd {

// The git revision built: 40 hexadecimal digits, all zeros when built outside a git checkout.
extern const char BuildVersion[];
// When that revision was first built here: ".YYYYMMDD.HHMMSS" (UTC).
extern const char BuildDate[];

}  // namespace cmd
