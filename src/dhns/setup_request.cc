/*
 * Builds the request head that gives a new connection its role, then dials the back end's unix
 * socket and sends it. The head states its own length, which is known only once the rest is put
 * together, so a placeholder of equal width is filled in last.
 */
#include "dhns/setup_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/http/header.h"

namespace dhns {
namespace {

constexpr auto kWriteLimit = std::chrono::seconds(5);
// Three digits of BufferLen.
constexpr size_t kMaxHead = 999;
constexpr std::string_view kBufferLenKey = "Bufferlen";

// As a header value goes out: line breaks become blanks, blanks at either end go.
std::string headerValue(std::string_view value) {
    // Without the replacement a line break in the value would start another header line. For
    // example, " a\r\nb " becomes "a  b" with two blanks inside.
    std::string out(value);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

}  // namespace

platform::Result<std::string> setupHead(std::string_view path, std::string_view name, std::string_view value) {
    std::string head = fmt::format("GET {} HTTP/1.1\r\nHost: \r\nUser-Agent: {}\r\n", path, kUserAgent);
    // The header lines follow in the byte order of their canonical names.
    std::map<std::string, std::string> lines{{std::string(kBufferLenKey), "000"},
                                             {platform::http::canonicalKey(name), headerValue(value)}};
    for (const auto& [key, text] : lines) head += fmt::format("{}: {}\r\n", key, text);
    head += "\r\n";
    // A fourth digit would lengthen the line and make the stated length wrong.
    if (head.size() > kMaxHead) return platform::fail(fmt::format("set-up head of {} bytes is too long", head.size()));
    const std::string line = fmt::format("BufferLen: {:03d}", head.size());
    // Both texts are 14 bytes, so a head of 187 bytes is still 187 after "BufferLen: 187" replaces
    // the zeros.
    head.replace(head.find(kBufferLenKey), line.size(), line);
    return head;
}

// The write limit covers the head alone and is lifted before the connection is returned, so it
// cannot cut off the stream that follows.
platform::Result<std::unique_ptr<platform::http::FdConn>> connect(const std::string& unixSocket, std::string_view path,
                                                                  std::string_view name, std::string_view value) {
    auto conn = platform::http::dialUnix(unixSocket);
    if (!conn) return conn;
    auto head = setupHead(path, name, value);
    if (!head) {
        (*conn)->close();
        return platform::fail(head.error());
    }
    (*conn)->setWriteDeadline(platform::SteadyClock::now() + kWriteLimit);
    if (auto err = (*conn)->write(*head)) {
        (*conn)->close();
        return platform::fail(err);
    }
    (*conn)->setWriteDeadline(std::nullopt);
    return conn;
}

}  // namespace dhns
