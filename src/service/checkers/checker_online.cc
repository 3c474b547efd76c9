/*
 * Grades the home connection in steps and caches the grade per network configuration. GetStatus
 * builds a key from the configuration, lets the cache decide under the lock, and starts doCheck on
 * the task's thread if a check is due. doCheck runs the check unlocked, then stores result and key
 * together.
 */
#include "service/checkers/checker_online.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

#include "platform/quote.h"
#include "service/checkers/checker_dial.h"
#include "service/checkers/checker_feed.h"
#include "service/core/startup.h"
#include "utils/batch.h"
#include "utils/settings.h"

namespace service {
namespace {

constexpr std::chrono::seconds kDialTimeout{3};

bool anyReachable(const platform::Context& ctx, const std::array<utils::Endpoint, 2>& endpoints) {
    for (const auto& e : endpoints) {
        // An Error is true on failure, so the negation means connected. One success is enough;
        // with both targets and both resolvers dead, homeCheck spends up to about 4 x 3 = 12 s
        // here.
        if (!dialTCP(ctx, e, kDialTimeout)) return true;
    }
    return false;
}

}  // namespace

NetworkOnlineStatus homeCheck(const platform::Context& ctx, const std::string& feedUrl) {
    if (!anyReachable(ctx, utils::homeTargets()))
        return anyReachable(ctx, utils::dnsResolvers()) ? dnsFailed : netFailed;
    if (feedUrl.empty()) return netSuccess;
    log().Debugf("Checking feed URL: {}", feedUrl);
    // The URL comes from a file and goes into a shell command, hence the quoting. --fail makes
    // curl exit nonzero for an HTTP status of 400 or more.
    platform::Error err = utils::BatchRun(
        ctx, {"curl --fail --show-error --max-time 5 -o /dev/null -s -L " + platform::shellQuote(feedUrl)}, 0);
    return err ? softSourceFailed : netSuccess;
}

NetworkOnlineChecker::NetworkOnlineChecker(CheckClock now, Check check)
    : now_(std::move(now)), check_(std::move(check)) {}

NetworkOnlineStatus NetworkOnlineChecker::GetStatus(const std::string& address, const std::string& gateway,
                                                    const std::vector<std::string>& dns) {
    std::string feedUrl = getDistFeedUrlForCheck().value_or("");
    std::string key = fmt::format("{}|{}|{}|{}", address, gateway, fmt::join(dns, ","), feedUrl);
    NetworkOnlineStatus answer;
    bool start;
    {
        std::lock_guard lock(mu_);
        start = cache_.admit(now_(), key == cacheKey_);
        answer = cache_.status;
    }
    if (start) {
        task_.start([this, key = std::move(key), feedUrl = std::move(feedUrl)](const platform::Context& ctx) {
            doCheck(ctx, key, feedUrl);
        });
    }
    return answer;
}

void NetworkOnlineChecker::doCheck(const platform::Context& ctx, const std::string& key, const std::string& feedUrl) {
    NetworkOnlineStatus result = check_(ctx, feedUrl);
    std::lock_guard lock(mu_);
    cache_.settle(now_(), result);
    // Set only when the check ends: a request with another key meanwhile starts nothing, but the
    // next one after it differs from this key and starts a fresh check.
    cacheKey_ = key;
}

}  // namespace service
