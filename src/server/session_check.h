// Confirms that a session identifier names a live login of the router's web interface.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/context.h"

namespace server {

// rpcd's form: 32 hexadecimal digits. The all-zero id is the anonymous default session.
bool isLoginSessionId(std::string_view sid);

class SessionCheck {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `cacheFor` 0 asks the session store on every request; above 0, a confirmation is trusted
    // that long, so a logout takes at most that long to reach this API.
    explicit SessionCheck(std::chrono::milliseconds cacheFor = {}, Clock now = std::chrono::steady_clock::now);

    // True when `sid` is a login session id and `ubus call session get` answers, under `ctx`,
    // a session whose values hold a non-empty token.
    bool live(const platform::Context& ctx, const std::string& sid);

private:
    bool cached(const std::string& sid);
    void remember(const std::string& sid);

    std::chrono::milliseconds cacheFor_;
    Clock now_;
    std::mutex mu_;  // guards confirmed_; never held while asking ubus
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> confirmed_;  // sid -> trusted until
};

}  // namespace server
