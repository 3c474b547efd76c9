// The home reachability checker: grades the connection from "still detecting"
// to "working, package feed included", answering at once from its cache.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/context.h"
#include "service/checkers/checker_task.h"

namespace service {

// One check: the home targets by name, else the public resolvers by address,
// then the feed URL (none when empty). Every failure is a status, never an error.
NetworkOnlineStatus homeCheck(const platform::Context& ctx, const std::string& feedUrl);

class NetworkOnlineChecker {
public:
    using Check = std::function<NetworkOnlineStatus(const platform::Context&, const std::string& feedUrl)>;

    explicit NetworkOnlineChecker(CheckClock now = platform::SteadyClock::now, Check check = homeCheck);

    // The cached status for this WAN address, gateway, DNS list and feed; starts a
    // check in the background when the cache is stale or any of them changed.
    NetworkOnlineStatus GetStatus(const std::string& address, const std::string& gateway,
                                  const std::vector<std::string>& dns);

    // Waits until the check started last has ended.
    void waitForCheck() { task_.wait(); }
    // How many checks have been started; a check counts from the status request that starts it.
    int checksStarted() { return task_.started(); }

private:
    void doCheck(const platform::Context& ctx, const std::string& key, const std::string& feedUrl);

    CheckClock now_;
    Check check_;
    std::mutex mu_;
    CheckCache cache_;
    std::string cacheKey_;  // the key of the last finished check
    CheckTask task_;        // last member: its destructor stops the check before the rest goes
};

}  // namespace service
