// A stand-in for the router's LuCI on a loopback port: it confirms the one
// session it knows, and on request redirects, loops or hangs up.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/listener.h"
#include "platform/http/server.h"

namespace filemanager::testing {

class FakeLuci {
public:
    enum class Mode {
        confirm,    // 200 for the known session, 403 for any other
        redirect,   // `hops` redirects through /hop/N, then confirms
        loop,       // /cgi-bin/luci redirects to itself, for ever
        hangUp,     // closes the connection without a reply
        elsewhere,  // 302 to `target` (another host)
        silent,     // never answers; holds the connection until the caller hangs up
    };

    struct Seen {
        std::string method;
        std::string path;
        std::string cookie;  // the whole Cookie header
    };

    // Listens on `host` (another loopback address stands for another machine).
    explicit FakeLuci(std::string session, std::string host = "127.0.0.1")
        : session_(std::move(session)), server_([this](auto& w, auto& r) { answer(w, r); }) {
        auto listener = platform::http::Listener::tcp(host + ":0");
        if (!listener) throw std::runtime_error(listener.error().message());
        addr_ = listener->addr();
        thread_ = std::thread([this, l = std::move(*listener)]() mutable { (void)server_.serve(std::move(l)); });
    }
    ~FakeLuci() {
        server_.close();
        thread_.join();
    }

    void setMode(Mode mode, int hops = 0, std::string target = {}) {
        std::lock_guard lock(mu_);
        mode_ = mode;
        hops_ = hops;
        target_ = std::move(target);
    }
    // "http://127.0.0.1:PORT", the form of the program's luci option.
    std::string base() const { return "http://" + addr_; }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }
    // Silent requests whose caller has not hung up yet, and the most there were at once. A
    // caller that hung up is seen at once, not when a thread of this server gets to notice.
    int active() {
        std::lock_guard lock(mu_);
        dropHungUp();
        return static_cast<int>(held_.size());
    }
    int mostActive() const {
        std::lock_guard lock(mu_);
        return mostActive_;
    }

private:
    void answer(platform::http::ResponseWriter& w, platform::http::Request& r) {
        std::unique_lock lock(mu_);
        seen_.push_back({r.method(), r.target(), r.header().get("Cookie")});
        bool known = r.header().get("Cookie") == "sysauth_http=" + session_;
        switch (mode_) {
            case Mode::confirm:
                w.writeHeader(known && r.path() == "/cgi-bin/luci" ? 200 : 403);
                return;
            case Mode::redirect: {
                int hop = r.path().starts_with("/hop/") ? std::stoi(r.path().substr(5)) : 0;
                if (hop < hops_) {
                    // Relative and absolute forms alternate, as servers send both.
                    std::string next = fmt::format("/hop/{}", hop + 1);
                    w.header().set("Location", hop % 2 ? base() + next : next);
                    w.writeHeader(hop % 3 == 0 ? 302 : 307);
                    return;
                }
                w.writeHeader(known ? 200 : 403);
                return;
            }
            case Mode::loop:
                w.header().set("Location", "/cgi-bin/luci");
                w.writeHeader(302);
                return;
            case Mode::hangUp: {
                lock.unlock();
                if (auto conn = w.takeOver()) (*conn)->close();
                return;
            }
            case Mode::elsewhere:
                w.header().set("Location", target_);
                w.writeHeader(302);
                return;
            case Mode::silent: {
                lock.unlock();
                auto conn = w.takeOver();
                lock.lock();
                if (!conn) return;
                dropHungUp();
                held_.push_back(std::move(*conn));
                mostActive_ = std::max(mostActive_, static_cast<int>(held_.size()));
                return;
            }
        }
    }

    // Lets go of the held connections whose caller has hung up: what it sent is read, then
    // its end of the stream, which is there as soon as it closed.
    void dropHungUp() {
        std::erase_if(held_, [](const platform::http::ConnPtr& conn) {
            char buf[512];
            for (;;) {
                conn->setReadDeadline(platform::SteadyClock::now() + std::chrono::milliseconds(1));
                auto got = conn->read(buf, sizeof buf);
                if (!got) return got.error().message().find("i/o timeout") == std::string::npos;
                if (*got == 0) return true;
            }
        });
    }

    std::string session_;
    mutable std::mutex mu_;
    Mode mode_ = Mode::confirm;
    int hops_ = 0;
    std::string target_;
    std::vector<Seen> seen_;
    std::vector<platform::http::ConnPtr> held_;
    int mostActive_ = 0;
    std::string addr_;
    platform::http::Server server_;
    std::thread thread_;
};

}  // namespace filemanager::testing
