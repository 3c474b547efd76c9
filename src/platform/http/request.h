// An incoming request as handlers see it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/context.h"
#include "platform/http/header.h"
#include "platform/http/url.h"
#include "platform/io.h"

namespace platform::http {

class Request {
public:
    // A request for `target` in origin form ("/a/b?x=1"), absolute form ("http://host/a") or "*".
    // Fails on a malformed target or path escape, as the server answers 400 then.
    static Result<Request> make(std::string method, std::string_view target);

    const std::string& method() const { return method_; }
    // The request target as it came.
    const std::string& target() const { return target_; }
    // The decoded path ("/a b" for "/a%20b").
    const std::string& path() const { return path_; }
    const std::string& rawQuery() const { return rawQuery_; }
    const Values& query() const { return query_; }
    // Host from the Host header or the absolute target; the Host field itself is not in header().
    const std::string& host() const { return host_; }
    void setHost(std::string host) { host_ = std::move(host); }

    Header& header() { return header_; }
    const Header& header() const { return header_; }

    // The body; an empty stream when the request has none.
    io::Reader& body() { return *body_; }
    void setBody(std::shared_ptr<io::Reader> body) { body_ = std::move(body); }
    // The declared length; -1 when unknown (chunked).
    int64_t contentLength() const { return contentLength_; }
    void setContentLength(int64_t n) { contentLength_ = n; }

    const std::string& remoteAddr() const { return remoteAddr_; }
    void setRemoteAddr(std::string addr) { remoteAddr_ = std::move(addr); }

    // Ends when the client goes away or the handler returns; commands run under it die then.
    const Context& context() const { return ctx_; }
    void setContext(Context ctx) { ctx_ = std::move(ctx); }

    // 0 for HTTP/1.0, 1 for HTTP/1.1.
    int protoMinor() const { return protoMinor_; }
    void setProtoMinor(int minor) { protoMinor_ = minor; }

private:
    Request() = default;

    std::string method_;
    std::string target_;
    std::string path_;
    std::string rawQuery_;
    Values query_;
    std::string host_;
    Header header_;
    std::shared_ptr<io::Reader> body_;
    int64_t contentLength_ = 0;
    std::string remoteAddr_;
    Context ctx_ = Context::background();
    int protoMinor_ = 1;
};

}  // namespace platform::http
