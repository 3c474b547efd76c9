// Shared pieces of the HTTP tests: a server on a loopback port or a temporary unix socket,
// a raw client that reads replies byte for byte, and a watchdog so a hang fails the run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http/fd_conn.h"
#include "platform/http/server.h"
#include "support/eventually.h"

namespace httptest {

using namespace std::chrono_literals;
using platform::http::ConnPtr;

// Aborts the test program, naming the test, when a test outlives a few of the longest waits:
// only a hang gets that far.
class Watchdog {
public:
    Watchdog() {
        thread_ = std::thread([this] {
            std::unique_lock lock(mu_);
            if (!cv_.wait_for(lock, 4 * testsupport::kEventually, [this] { return done_; })) {
                auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
                std::fprintf(stderr, "watchdog: %s.%s hung\n", info ? info->test_suite_name() : "?",
                             info ? info->name() : "?");
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// A server running on its own thread; closed and joined when it goes.
class TestServer {
public:
    explicit TestServer(platform::http::Handler handler, platform::http::ServerOptions options = {},
                        bool onUnixSocket = false)
        : server_(std::move(handler), options) {
        if (onUnixSocket) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("http-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
            std::filesystem::create_directories(dir_);
            addr_ = (dir_ / "s.sock").string();
        }
        auto listener =
            onUnixSocket ? platform::http::Listener::unix(addr_) : platform::http::Listener::tcp("127.0.0.1:0");
        if (!listener) throw std::runtime_error(listener.error().message());
        addr_ = listener->addr();
        thread_ =
            std::thread([this, l = std::move(*listener)]() mutable { serveError_ = server_.serve(std::move(l)); });
    }
    ~TestServer() {
        server_.close();
        thread_.join();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    const std::string& addr() const { return addr_; }
    bool unix() const { return !dir_.empty(); }
    void close() { server_.close(); }

    ConnPtr connect() const {
        auto conn = unix() ? platform::http::dialUnix(addr_) : platform::http::dialTCP(addr_, testsupport::kEventually);
        if (!conn) throw std::runtime_error(conn.error().message());
        (*conn)->setReadDeadline(platform::SteadyClock::now() + testsupport::kEventually);
        return std::move(*conn);
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    platform::http::Server server_;
    std::filesystem::path dir_;
    std::string addr_;
    platform::Error serveError_;
    std::thread thread_;
};

inline void send(platform::http::Conn& conn, std::string_view data) {
    auto err = conn.write(data);
    ASSERT_FALSE(err) << err.message();
}

// Everything up to the end of the stream (or the read deadline).
inline std::string readAll(platform::http::Conn& conn) {
    std::string out;
    char buf[4096];
    for (;;) {
        auto got = conn.read(buf, sizeof buf);
        if (!got || *got == 0) return out;
        out.append(buf, *got);
    }
}

// Reads one reply from a connection, keeping bytes that belong to the next one.
class ReplyReader {
public:
    explicit ReplyReader(platform::http::Conn& conn) : conn_(conn) {}

    // The raw reply head and its body (chunked bodies decoded); "" when the stream ended first.
    std::pair<std::string, std::string> next(bool headOnly = false) {
        size_t end;
        while ((end = data_.find("\r\n\r\n")) == std::string::npos) {
            if (!more()) return {};
        }
        std::string head = data_.substr(0, end + 4);
        data_.erase(0, end + 4);
        std::string body;
        if (headOnly) return {head, body};
        if (head.find("Transfer-Encoding: chunked") != std::string::npos) {
            for (;;) {
                size_t eol;
                while ((eol = data_.find("\r\n")) == std::string::npos) more();
                size_t size = std::stoul(data_.substr(0, eol), nullptr, 16);
                while (data_.size() < eol + 2 + size + 2) {
                    if (!more()) return {head, body};
                }
                body += data_.substr(eol + 2, size);
                data_.erase(0, eol + 2 + size + 2);
                if (size == 0) break;
            }
        } else if (size_t cl = head.find("Content-Length: "); cl != std::string::npos) {
            size_t n = std::stoul(head.substr(cl + 16));
            while (data_.size() < n) {
                if (!more()) break;
            }
            body = data_.substr(0, n);
            data_.erase(0, body.size());
        } else if (head.find("Connection: close") != std::string::npos) {
            while (more()) {
            }
            body.swap(data_);
        }
        return {head, body};
    }
    // Whether the server closed the connection after what was read.
    bool atEnd() { return data_.empty() && !more(); }

private:
    bool more() {
        char buf[4096];
        auto got = conn_.read(buf, sizeof buf);
        if (!got || *got == 0) return false;
        data_.append(buf, *got);
        return true;
    }
    platform::http::Conn& conn_;
    std::string data_;
};

// One client connection and the replies read from it.
struct Session {
    explicit Session(const TestServer& server) : conn(server.connect()), reader(*conn) {}
    // Sends `request` and reads one reply: head and body.
    std::pair<std::string, std::string> ask(std::string_view request) {
        send(*conn, request);
        return reader.next();
    }
    ConnPtr conn;
    ReplyReader reader;
};

// The value of a header in a raw reply head, or "".
inline std::string headerOf(const std::string& head, const std::string& key) {
    size_t at = head.find("\r\n" + key + ": ");
    if (at == std::string::npos) return {};
    at += key.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

inline std::string statusLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

}  // namespace httptest
