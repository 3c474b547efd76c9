#include "server/login_gate.h"

#include <exception>

#include "server/envelope.h"
#include "server/reply.h"

namespace server {
namespace {

// Passes everything through and notes whether the handler began its reply, so that an
// exception can still be answered with the error envelope when it did not.
class TrackingWriter : public platform::http::ResponseWriter {
public:
    explicit TrackingWriter(platform::http::ResponseWriter& w) : w_(w) {}
    platform::http::Header& header() override { return w_.header(); }
    void writeHeader(int status) override {
        started_ = true;
        w_.writeHeader(status);
    }
    platform::Error write(std::string_view data) override {
        started_ = true;
        return w_.write(data);
    }
    platform::Error flush() override {
        started_ = true;
        return w_.flush();
    }
    platform::Result<platform::http::ConnPtr> takeOver() override {
        started_ = true;
        return w_.takeOver();
    }
    bool started() const { return started_; }

private:
    platform::http::ResponseWriter& w_;
    bool started_ = false;
};

}  // namespace

platform::http::Handle wrapNeedLogin(SessionCheck& check, backendFunc handler) {
    return [&check, handler = std::move(handler)](platform::http::ResponseWriter& w, platform::http::Request& r,
                                                  const platform::http::Params& params) {
        // Ends when the client goes away: what the operation started under it dies then.
        const platform::Context& ctx = r.context();
        if (!check.live(ctx, r.header().get("X-Forwarded-Sid"))) {
            RespErrorString(kCodeNeedLogin, "", "", w);
            return;
        }
        TrackingWriter tracked(w);
        platform::Error err;
        try {
            err = handler(ctx, tracked, r, params);
        } catch (const std::exception& e) {
            if (tracked.started()) throw;  // half a reply: the server ends the connection
            err = platform::Error(e.what());
        }
        if (err) RespError(err, w);
    };
}

}  // namespace server
