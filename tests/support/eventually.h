// Waiting in a test for the event it means: a condition asked again every few milliseconds
// until it holds. The limit is only reached when the event never comes, so it is long enough
// for a loaded machine and the sanitizer builds.
#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kEventually{60};

// Whether `check` holds, asked until it does, for at most `limit`.
template <class Check>
bool eventually(Check&& check, std::chrono::milliseconds limit = kEventually) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The same for a bash script: `eventually COMMAND...` runs the command until it succeeds, for
// at most as long, and fails when it never does; $eventually_limit is that limit in seconds.
inline const std::string kShellEventually = "eventually_limit=" + std::to_string(kEventually.count()) + R"sh(
eventually() {
    local end=$((SECONDS + eventually_limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.05
    done
}
)sh";

}  // namespace testsupport
