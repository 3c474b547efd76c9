#include "server/session_check.h"

#include <algorithm>
#include <cctype>

#include "service/system/system_session.h"

namespace server {
namespace {

// Uses of one confirmation that mark its session as in heavy use: a page polling once a
// second stays below; a burst or a busy page goes past.
constexpr int kBusyUses = 16;

bool askSessionStore(const platform::Context& ctx, const std::string& sid) {
    return service::sessionToken(ctx, sid).has_value();
}

}  // namespace

// One question to the session store, shared by every request for its id.
struct SessionCheck::Question {
    std::string sid;
    platform::Context ctx = platform::Context::background();  // ends when nobody waits for the answer
    platform::CancelFunc cancel;
    size_t waiters = 0;
    bool answered = false;
    bool live = false;
    std::condition_variable done;
};

bool isLoginSessionId(std::string_view sid) {
    return sid.size() == 32 && std::all_of(sid.begin(), sid.end(), [](unsigned char c) { return std::isxdigit(c); }) &&
           sid.find_first_not_of('0') != std::string_view::npos;
}

SessionCheck::SessionCheck(std::chrono::milliseconds cacheFor, Clock now, Ask ask)
    : cacheFor_(cacheFor), now_(std::move(now)), ask_(ask ? std::move(ask) : Ask(askSessionStore)) {}

SessionCheck::~SessionCheck() {
    std::vector<std::shared_ptr<Question>> asked;
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        for (auto& [sid, q] : open_) asked.push_back(q);
    }
    for (auto& q : asked) q->cancel();
    work_.notify_all();
    for (auto& t : askers_) t.join();
}

bool SessionCheck::live(const platform::Context& ctx, const std::string& sid) {
    if (!isLoginSessionId(sid)) return false;
    std::shared_ptr<Question> q;
    {
        std::lock_guard lock(mu_);
        if (cacheFor_.count() > 0 && cached(sid)) return true;
        if (ctx.done() || gone(sid)) return false;
        q = join(sid);
    }
    // The request's end wakes its wait. Registered without the lock: it may run at once.
    platform::CancelHook hook = ctx.onCancel([this, q] {
        { std::lock_guard lock(mu_); }  // the waiter is either before its check or asleep
        q->done.notify_all();
    });
    bool stop, live;
    {
        std::unique_lock lock(mu_);
        q->done.wait(lock, [&] { return q->answered || ctx.done(); });
        live = q->answered && q->live;
        stop = leave(q);
    }
    if (stop) q->cancel();  // kills the question's process, if one runs
    return live;
}

size_t SessionCheck::waiting() {
    std::lock_guard lock(mu_);
    return waiting_;
}

SessionCheck::Sizes SessionCheck::sizes() {
    std::lock_guard lock(mu_);
    return {.known = confirmed_.size(), .gone = gone_.size(), .queued = knownQueue_.size() + queue_.size()};
}

bool SessionCheck::cached(const std::string& sid) {
    auto it = confirmed_.find(sid);
    if (it == confirmed_.end()) return false;
    auto now = now_();
    Confirmed& c = it->second;
    if (now >= c.until) return false;  // still known: its question goes ahead of unknown ids
    // A session in heavy use is asked about again shortly before its confirmation runs out,
    // so that its requests never all wait for the question at once.
    if (++c.uses >= kBusyUses && now >= c.until - cacheFor_ / 4 && !open_.contains(sid)) open(sid);
    return true;
}

bool SessionCheck::gone(const std::string& sid) {
    auto it = gone_.find(sid);
    if (it == gone_.end()) return false;
    if (now_() < it->second) return true;
    gone_.erase(it);
    return false;
}

void SessionCheck::remember(const std::string& sid, std::chrono::steady_clock::time_point asked) {
    if (!confirmed_.contains(sid) && confirmed_.size() >= kMaxKnown) {
        // The session confirmed longest ago makes room.
        confirmed_.erase(std::min_element(confirmed_.begin(), confirmed_.end(), [](const auto& a, const auto& b) {
            return a.second.until < b.second.until;
        }));
    }
    confirmed_[sid] = Confirmed{.until = asked + cacheFor_};
}

void SessionCheck::rememberGone(const std::string& sid) {
    auto now = now_();
    if (gone_.size() >= kMaxGone) {
        std::erase_if(gone_, [&](const auto& entry) { return entry.second <= now; });
        // A flood of ids this large is asked about again; known sessions go first anyway.
        if (gone_.size() >= kMaxGone) gone_.clear();
    }
    gone_[sid] = now + kGoneFor;
}

std::shared_ptr<SessionCheck::Question> SessionCheck::open(const std::string& sid) {
    auto q = std::make_shared<Question>();
    q->sid = sid;
    std::tie(q->ctx, q->cancel) = platform::withCancel(platform::Context::background());
    open_[sid] = q;
    (confirmed_.contains(sid) ? knownQueue_ : queue_).push_back(q);
    // An idle asker counts as idle until it wakes: more questions queued than idle askers need
    // more askers, however quickly they came.
    if (knownQueue_.size() + queue_.size() > idleAskers_ && askers_.size() < kMaxAsking) {
        askers_.emplace_back([this] { askLoop(); });
    }
    work_.notify_one();
    return q;
}

std::shared_ptr<SessionCheck::Question> SessionCheck::join(const std::string& sid) {
    auto it = open_.find(sid);
    auto q = it != open_.end() ? it->second : open(sid);
    ++q->waiters;
    ++waiting_;
    return q;
}

// True when the question must stop: its last waiter left before the answer came.
bool SessionCheck::leave(const std::shared_ptr<Question>& q) {
    --waiting_;
    if (--q->waiters > 0 || q->answered) return false;
    // A request that comes later asks anew; a question nobody waits for holds no place.
    auto it = open_.find(q->sid);
    if (it != open_.end() && it->second == q) open_.erase(it);
    std::erase(knownQueue_, q);
    std::erase(queue_, q);
    return true;
}

void SessionCheck::askLoop() {
    std::unique_lock lock(mu_);
    for (;;) {
        ++idleAskers_;
        work_.wait(lock, [&] { return stopping_ || !knownQueue_.empty() || !queue_.empty(); });
        --idleAskers_;
        if (stopping_) return;
        auto& from = knownQueue_.empty() ? queue_ : knownQueue_;
        auto q = std::move(from.front());
        from.pop_front();
        if (q->ctx.done()) continue;  // everyone left before its turn
        auto asked = now_();
        lock.unlock();
        bool live = ask_(q->ctx, q->sid);
        lock.lock();
        q->answered = true;
        q->live = live;
        if (live) {
            remember(q->sid, asked);
        } else if (!q->ctx.done()) {
            confirmed_.erase(q->sid);  // a logout seen early ends the trust at once
            rememberGone(q->sid);
        }
        auto it = open_.find(q->sid);
        if (it != open_.end() && it->second == q) open_.erase(it);
        q->done.notify_all();
        lock.unlock();
        q->cancel();  // the question's context is done with
        lock.lock();
    }
}

}  // namespace server
