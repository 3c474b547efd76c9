// The shell runners: how the back end runs shell text. One command runs as
// `bash -c TEXT`; several run as one script on bash's standard input, so
// variables, the directory and functions carry from line to line, and the
// result is the status of the last command that ran.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace utils {

// The first line of a script whose every step must succeed: bash then stops at the first
// failing command, so that one's status is the run's, not the last line's. Steps whose
// failure means nothing (removing an option that may be absent) go between kGoOnFailure
// and kStopOnFailure.
inline constexpr const char* kStopOnFailure = "set -e";
inline constexpr const char* kGoOnFailure = "set +e";

// Each entry is one line of shell text. `timeoutSeconds` 0 means no limit;
// the run is killed when it passes or when `ctx` ends ("signal: killed").
// Errors: "empty commands", "exit status N", "signal: NAME", or why bash did not start.
platform::Error BatchRun(const platform::Context& ctx, const std::vector<std::string>& commands, int timeoutSeconds);

// Standard output unchanged, and the run's error. Standard error is dropped.
std::pair<std::string, platform::Error> BatchOutput(const platform::Context& ctx,
                                                    const std::vector<std::string>& commands, int timeoutSeconds);

// Standard output without line feeds at either end, standard error unchanged, and the run's error.
std::tuple<std::string, std::string, platform::Error> BatchOutErr(const platform::Context& ctx,
                                                                  const std::vector<std::string>& commands,
                                                                  int timeoutSeconds);

}  // namespace utils
