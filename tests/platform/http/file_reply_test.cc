// File replies on live connections: on TCP the bytes go from the file straight
// to the socket, on a unix socket they are copied through the reply; the client
// must not be able to tell the two apart.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>

#include "http_test_util.h"
#include "platform/fd.h"
#include "platform/http/serve_content.h"

namespace {

using namespace httptest;
using platform::Result;
using platform::http::Content;
using platform::http::Request;
using platform::http::ResponseWriter;

const platform::http::SystemTime kModified = *platform::http::parseHttpTime("Tue, 02 Jan 2024 03:04:05 GMT");
constexpr size_t kFileSize = 300000;

// Bytes without a short period, so a reply from a wrong offset cannot match.
std::string pattern(size_t n) {
    std::string out(n, '\0');
    uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// A temporary file holding `data`, open for reading; removed when it goes.
class TempFile {
public:
    explicit TempFile(const std::string& data) {
        std::string path = (std::filesystem::temp_directory_path() / "file-reply-XXXXXX").string();
        fd_ = platform::UniqueFd(::mkstemp(path.data()));
        if (!fd_ || platform::writeAll(fd_.get(), data)) throw std::runtime_error("cannot write " + path);
        ::unlink(path.c_str());
    }
    int fd() const { return fd_.get(); }

private:
    platform::UniqueFd fd_;
};

// Content read from a descriptor, counting the reads that went through this
// process. `size` may claim more than there is, as for a file that shrank
// after its size was taken.
class CountedContent : public Content {
public:
    CountedContent(int fd, int64_t size, std::string_view fallback = {}) : fd_(fd), size_(size), fallback_(fallback) {}
    int64_t size() const override { return size_; }
    Result<size_t> readAt(char* buf, size_t n, int64_t offset) const override {
        ++reads;
        if (fallback_.empty()) return platform::readAt(fd_, buf, n, static_cast<off_t>(offset));
        return platform::http::StringContent(fallback_).readAt(buf, n, offset);
    }
    int fd() const override { return fd_; }
    mutable std::atomic<int> reads{0};

private:
    int fd_;
    int64_t size_;
    std::string_view fallback_;  // the bytes behind a descriptor that cannot be read at an offset
};

platform::http::Handler serving(const Content& content) {
    return [&content](ResponseWriter& w, Request& r) { serveContent(w, r, "data.txt", kModified, content); };
}

// A reply's head without its Date line, and its body; a multipart boundary is
// named "B" in both. Replies made at different times then compare equal.
std::pair<std::string, std::string> comparable(std::pair<std::string, std::string> reply) {
    auto& [head, body] = reply;
    if (size_t at = head.find("\r\nDate: "); at != std::string::npos) head.erase(at, head.find("\r\n", at + 2) - at);
    const std::string type = headerOf(head, "Content-Type");
    size_t at = type.find("boundary=");
    if (at == std::string::npos) return reply;
    const std::string boundary = type.substr(at + 9);
    for (std::string* text : {&head, &body}) {
        for (size_t pos; (pos = text->find(boundary)) != std::string::npos;) text->replace(pos, boundary.size(), "B");
    }
    return reply;
}

TEST(FileReply, SameBytesFromTheFileAsThroughTheReply) {
    Watchdog dog;
    const std::string data = pattern(kFileSize);
    TempFile file(data);
    CountedContent tcpContent(file.fd(), kFileSize);
    CountedContent unixContent(file.fd(), kFileSize);
    TestServer tcp(serving(tcpContent));
    TestServer unix(serving(unixContent), {}, true);
    // One connection each for all cases: every reply must leave it ready for the next.
    Session overTcp(tcp);
    Session overUnix(unix);

    auto slice = [&](size_t from, size_t to) { return data.substr(from, to - from + 1); };
    auto part = [&](size_t from, size_t to) {
        return fmt::format("--B\r\nContent-Range: bytes {}-{}/{}\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n",
                           from, to, kFileSize) +
               slice(from, to);
    };
    struct Case {
        const char* name;
        std::string method;
        std::string range;
        std::string status;
        std::string body;
        bool direct;  // every byte large enough to go straight from the file
    };
    const Case cases[] = {
        {"whole", "GET", "", "200 OK", data, true},
        {"one range", "GET", "bytes=1000-250000", "206 Partial Content", slice(1000, 250000), true},
        {"suffix", "GET", "bytes=-100000", "206 Partial Content", slice(200000, 299999), true},
        {"open end", "GET", "bytes=150000-", "206 Partial Content", slice(150000, 299999), true},
        {"short range", "GET", "bytes=10-99", "206 Partial Content", slice(10, 99), false},
        {"several ranges", "GET", "bytes=0-69999,100000-199999", "206 Partial Content",
         part(0, 69999) + "\r\n" + part(100000, 199999) + "\r\n--B--\r\n", true},
        {"head", "HEAD", "", "200 OK", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string request = c.method + " /data.txt HTTP/1.1\r\nHost: x\r\n";
        if (!c.range.empty()) request += "Range: " + c.range + "\r\n";
        request += "\r\n";
        tcpContent.reads = 0;
        unixContent.reads = 0;
        send(*overTcp.conn, request);
        auto fromTcp = c.method == "HEAD" ? overTcp.reader.next(true) : overTcp.reader.next();
        send(*overUnix.conn, request);
        auto fromUnix = c.method == "HEAD" ? overUnix.reader.next(true) : overUnix.reader.next();

        auto [head, body] = comparable(fromTcp);
        auto [unixHead, unixBody] = comparable(fromUnix);
        EXPECT_EQ(statusLine(head), "HTTP/1.1 " + c.status);
        EXPECT_EQ(head, unixHead);
        // Bodies are compared without printing them: they are large.
        EXPECT_EQ(body.size(), c.body.size());
        EXPECT_TRUE(body == c.body) << "the body differs from the file's bytes";
        EXPECT_TRUE(unixBody == body) << "the bodies differ";
        if (c.method == "GET") {
            // Both paths are taken: straight from the file on TCP, through the reply on unix.
            EXPECT_EQ(tcpContent.reads == 0, c.direct);
            EXPECT_GT(unixContent.reads, 0);
        }
    }
}

TEST(FileReply, AFileThatShrankEndsTheConnectionAfterItsBytes) {
    Watchdog dog;
    const std::string data = pattern(kFileSize);
    TempFile file(data);
    constexpr size_t kLeft = 100000;
    ASSERT_EQ(::ftruncate(file.fd(), kLeft), 0);
    // The size was taken before the file shrank.
    CountedContent content(file.fd(), kFileSize);
    const std::tuple<const char*, std::string, std::string, std::string> cases[] = {
        {"whole", "", "300000", data.substr(0, kLeft)},
        {"range across the end", "bytes=50000-249999", "200000", data.substr(50000, kLeft - 50000)},
    };
    for (bool onUnixSocket : {false, true}) {
        TestServer server(serving(content), {}, onUnixSocket);
        for (const auto& [name, range, length, body] : cases) {
            SCOPED_TRACE(std::string(name) + (onUnixSocket ? " over a unix socket" : " over TCP"));
            Session session(server);
            send(*session.conn,
                 "GET /data.txt HTTP/1.1\r\nHost: x\r\n" + (range.empty() ? "" : "Range: " + range + "\r\n") + "\r\n");
            auto [head, got] = session.reader.next();
            EXPECT_EQ(headerOf(head, "Content-Length"), length);
            EXPECT_TRUE(got == body) << got.size() << " bytes";
            EXPECT_TRUE(session.reader.atEnd());
        }
    }
}

TEST(FileReply, ADescriptorThatCannotBeSentFromIsCopied) {
    Watchdog dog;
    const std::string data = pattern(200000);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    platform::UniqueFd a(pair[0]), b(pair[1]);
    // A socket has no offsets to send from: the bytes come through readAt instead.
    CountedContent content(a.get(), static_cast<int64_t>(data.size()), data);
    TestServer server(serving(content));
    Session session(server);
    auto [head, body] = session.ask("GET /data.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusLine(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(headerOf(head, "Content-Length"), "200000");
    EXPECT_TRUE(body == data);
    EXPECT_GT(content.reads, 0);
    // The connection carries the next request.
    send(*session.conn, "HEAD /data.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusLine(session.reader.next(true).first), "HTTP/1.1 200 OK");
}

}  // namespace
