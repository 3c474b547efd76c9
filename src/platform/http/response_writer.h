// The reply side of a request, and the handler type of the server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/http/conn.h"
#include "platform/http/header.h"
#include "platform/http/request.h"

namespace platform::http {

class Content;

class ResponseWriter : public io::Writer {
public:
    // Headers of the reply; changes after writeHeader() are not sent.
    virtual Header& header() = 0;
    // Sends the status with the headers; later calls are ignored. write() without it means 200.
    virtual void writeHeader(int status) = 0;
    // Body bytes. A body written at once while the handler runs gets a Content-Length;
    // one that outgrows the buffer or is flushed goes out chunked.
    Error write(std::string_view data) override = 0;
    // Body bytes: `length` bytes of `content` from `offset`, as write() would send them;
    // "unexpected EOF" when the content ends before. A writer on a socket may send a
    // file's bytes to it directly.
    virtual Error copyFrom(const Content& content, int64_t offset, int64_t length);
    // Sends what is buffered now.
    virtual Error flush() = 0;
    // Takes the connection from the server: its reads first yield the bytes the server had read
    // past the request head. The server no longer touches it; nothing more may be written here.
    virtual Result<ConnPtr> takeOver() = 0;
};

using Handler = std::function<void(ResponseWriter&, Request&)>;

// Go's http.Error: plain text `message` and a line feed, with no sniffing.
void error(ResponseWriter& w, std::string_view message, int code);
// Go's http.NotFound: 404 "404 page not found".
void notFound(ResponseWriter& w);
// Go's http.Redirect: a relative `url` is taken from the request's directory; GET gets a small HTML body.
void redirect(ResponseWriter& w, const Request& r, std::string_view url, int code);
// `s` with & < > " ' as HTML character references, safe in text and in quoted attributes.
std::string htmlEscape(std::string_view s);

}  // namespace platform::http
