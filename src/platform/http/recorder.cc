/*
 * Records a handler's reply: the first status wins and freezes the headers, and a write or flush
 * without one sets 200.
 */
#include "platform/http/recorder.h"

namespace platform::http {

void Recorder::writeHeader(int status) {
    if (status_ != 0) return;
    status_ = status;
    sent_ = header_;
}

Error Recorder::write(std::string_view data) {
    if (status_ == 0) writeHeader(200);
    body_ += data;
    return {};
}

Error Recorder::flush() {
    if (status_ == 0) writeHeader(200);
    flushed_ = true;
    return {};
}

}  // namespace platform::http
