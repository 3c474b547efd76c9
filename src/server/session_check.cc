#include "server/session_check.h"

#include <algorithm>
#include <cctype>

#include "service/system_session.h"

namespace server {
namespace {

// Live sessions at once on one router are few; past this the cache is pruned.
constexpr size_t kMaxCached = 64;

}  // namespace

bool isLoginSessionId(std::string_view sid) {
    return sid.size() == 32 && std::all_of(sid.begin(), sid.end(), [](unsigned char c) { return std::isxdigit(c); }) &&
           sid.find_first_not_of('0') != std::string_view::npos;
}

SessionCheck::SessionCheck(std::chrono::milliseconds cacheFor, Clock now) : cacheFor_(cacheFor), now_(std::move(now)) {}

bool SessionCheck::live(const platform::Context& ctx, const std::string& sid) {
    if (!isLoginSessionId(sid)) return false;
    if (cacheFor_.count() > 0 && cached(sid)) return true;
    if (!service::sessionToken(ctx, sid)) return false;
    if (cacheFor_.count() > 0) remember(sid);
    return true;
}

bool SessionCheck::cached(const std::string& sid) {
    std::lock_guard lock(mu_);
    auto it = confirmed_.find(sid);
    if (it == confirmed_.end()) return false;
    if (now_() < it->second) return true;
    confirmed_.erase(it);
    return false;
}

void SessionCheck::remember(const std::string& sid) {
    auto now = now_();
    std::lock_guard lock(mu_);
    if (confirmed_.size() >= kMaxCached) {
        std::erase_if(confirmed_, [&](const auto& entry) { return entry.second <= now; });
        if (confirmed_.size() >= kMaxCached) confirmed_.clear();
    }
    confirmed_[sid] = now + cacheFor_;
}

}  // namespace server
