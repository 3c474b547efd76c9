// The foreign reachability checker: one HTTPS host abroad, and on the way the
// public IPv4 address and the number of LAN neighbours; answers at once from its cache.
#pragma once

#include <mutex>
#include <string>

#include "platform/net/http_client.h"
#include "service/checkers/checker_dial.h"
#include "service/checkers/checker_task.h"

namespace service {

class ForeignChecker {
public:
    struct Status {
        NetworkOnlineStatus status = netDetecting;
        std::string publicIPv4;  // of the last finished check
        int countDevice = 0;     // of the last finished check
    };

    explicit ForeignChecker(Dialer dialer, CheckClock now = platform::SteadyClock::now);

    // The cached result; starts a check in the background, asking the echo
    // service through `client`, when the cache is stale.
    Status GetStatus(const platform::net::Client& client);

    // Waits until the check started last has ended.
    void waitForCheck() { task_.wait(); }

private:
    void doCheck(const platform::Context& ctx, const platform::net::Client& client);

    const Dialer dialer_;
    CheckClock now_;
    std::mutex mu_;
    CheckCache cache_;
    std::string publicIPv4_;
    int countDevice_ = 0;
    CheckTask task_;  // last member: its destructor stops the check before the rest goes
};

}  // namespace service
