// A ResponseWriter that keeps the reply in memory, for handler tests (Go's httptest.ResponseRecorder).
#pragma once

#include <string>

#include "platform/http/response_writer.h"

namespace platform::http {

class Recorder : public ResponseWriter {
public:
    Header& header() override { return header_; }
    void writeHeader(int status) override;
    Error write(std::string_view data) override;
    Error flush() override;
    // Recorded replies have no connection to hand over.
    Result<ConnPtr> takeOver() override { return fail("http: recorder has no connection"); }

    // 200 when the handler wrote without a status.
    int status() const { return status_ == 0 ? 200 : status_; }
    // The headers as they were when the status was written.
    const Header& sentHeader() const { return sent_; }
    const std::string& body() const { return body_; }
    bool flushed() const { return flushed_; }

private:
    Header header_;
    Header sent_;
    int status_ = 0;
    std::string body_;
    bool flushed_ = false;
};

}  // namespace platform::http
