// Confirms that a session identifier names a live login of the router's web interface.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/context.h"

namespace server {

// rpcd's form: 32 hexadecimal digits. The all-zero id is the anonymous default session.
bool isLoginSessionId(std::string_view sid);

// Asking the session store starts a process (tens of milliseconds), so one question per
// session id is asked at a time and every request for that id shares its answer, and only
// a few questions run at once: a burst of requests, or a flood of made-up ids, cannot start
// a process for each of them. Such a flood cannot starve a real user either: a session
// confirmed before is asked about ahead of ids never confirmed, and an id the store called
// gone is refused without asking again for a short while.
class SessionCheck {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Whether the session store holds `sid` as a live login; runs under `ctx`, which ends
    // when no request waits for the answer any more.
    using Ask = std::function<bool(const platform::Context& ctx, const std::string& sid)>;

    // Questions to the session store that run at once; the others wait their turn.
    static constexpr size_t kMaxAsking = 4;
    // Sessions remembered as confirmed before: live ones at once on one router are few.
    static constexpr size_t kMaxKnown = 64;
    // How long an id the store called gone is refused without asking, and how many such ids
    // are remembered at most.
    static constexpr std::chrono::seconds kGoneFor{5};
    static constexpr size_t kMaxGone = 1024;

    // `cacheFor` 0 asks the session store for every request; above 0, a confirmation is
    // trusted that long after it was asked for, so a logout takes at most that long to reach
    // this API. A session in heavy use is asked about again in the last quarter of that
    // time, in the background. Either way an id the store called gone is refused for
    // kGoneFor without asking. By default the question is `ubus call session get`.
    explicit SessionCheck(std::chrono::milliseconds cacheFor = {}, Clock now = std::chrono::steady_clock::now,
                          Ask ask = {});
    // Ends the questions still asked and waits for them. No call of live() may run then.
    ~SessionCheck();
    SessionCheck(const SessionCheck&) = delete;
    SessionCheck& operator=(const SessionCheck&) = delete;

    // True when `sid` is a login session id that the session store confirms. Waits for the
    // answer until `ctx` ends; then it is false.
    bool live(const platform::Context& ctx, const std::string& sid);

    // How many calls of live() wait for an answer now.
    size_t waiting();

    // What is kept between requests: sessions confirmed before, ids called gone, and
    // questions waiting for their turn.
    struct Sizes {
        size_t known = 0;
        size_t gone = 0;
        size_t queued = 0;
    };
    Sizes sizes();

private:
    struct Question;

    struct Confirmed {
        std::chrono::steady_clock::time_point until;  // trusted until
        int uses = 0;                                 // requests it admitted
    };

    bool cached(const std::string& sid);                                                 // under mu_
    bool gone(const std::string& sid);                                                   // under mu_
    void remember(const std::string& sid, std::chrono::steady_clock::time_point asked);  // under mu_
    void rememberGone(const std::string& sid);                                           // under mu_
    std::shared_ptr<Question> open(const std::string& sid);                              // under mu_
    std::shared_ptr<Question> join(const std::string& sid);                              // under mu_
    bool leave(const std::shared_ptr<Question>& q);                                      // under mu_
    void askLoop();

    const std::chrono::milliseconds cacheFor_;
    const Clock now_;
    const Ask ask_;

    std::mutex mu_;  // guards everything below; never held while asking
    // Kept past the trust's end: a session in here was confirmed before.
    std::unordered_map<std::string, Confirmed> confirmed_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> gone_;  // refused until
    std::unordered_map<std::string, std::shared_ptr<Question>> open_;              // sid -> its question
    std::deque<std::shared_ptr<Question>> knownQueue_;  // not yet asked, sessions confirmed before
    std::deque<std::shared_ptr<Question>> queue_;       // not yet asked, the others
    std::condition_variable work_;
    std::vector<std::thread> askers_;  // at most kMaxAsking, started when needed
    size_t idleAskers_ = 0;
    size_t waiting_ = 0;
    bool stopping_ = false;
};

}  // namespace server
