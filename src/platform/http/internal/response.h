// The server's reply writer for one request on a connection.
#pragma once

#include <functional>
#include <string>

#include "platform/http/internal/body_reader.h"
#include "platform/http/response_writer.h"

namespace platform::http::internal {

class Response : public ResponseWriter {
public:
    using TakeOver = std::function<Result<ConnPtr>()>;

    // `keepAlive`: whether the connection may serve another request after this one.
    Response(Conn& conn, const Request& req, bool keepAlive, TakeOver takeOver);

    Header& header() override { return header_; }
    void writeHeader(int status) override;
    Error write(std::string_view data) override;
    // A file's bytes go from the file to the socket, once the head is out.
    Error copyFrom(const Content& content, int64_t offset, int64_t length) override;
    Error flush() override;
    Result<ConnPtr> takeOver() override;

    // After the handler: sends what is left and settles whether the connection goes on.
    void finish(BodyReader& body);
    // After a handler fault: a 500 when nothing went out yet, else the reply is cut off.
    void fault();

    bool takenOver() const { return takenOver_; }
    // The connection must close after this reply.
    bool closeAfter() const { return closeAfter_ || broken(); }
    // The reply could not be completed; the connection cannot carry another one.
    bool broken() const { return static_cast<bool>(writeError_) || cutOff_; }

private:
    void sendHead(bool final);
    Error send(std::string_view data);
    Error sendBody(std::string_view data);
    bool bodyAllowed() const;
    bool sendsDirect(const Content& content, int64_t length) const;

    Conn& conn_;
    bool head_;
    int protoMinor_;
    bool keepAliveHeader_;  // an HTTP/1.0 client that asked to keep the connection
    TakeOver takeOver_;

    Header header_;
    Header sent_;  // the headers as they were at writeHeader()
    int status_ = 0;
    bool headSent_ = false;
    bool chunked_ = false;
    int64_t declaredLength_ = -1;
    int64_t written_ = 0;
    std::string buffer_;
    bool closeAfter_;
    bool takenOver_ = false;
    bool cutOff_ = false;
    Error writeError_;
};

}  // namespace platform::http::internal
