// A context that ends with either of two others: a caller's request and an owner's stop.
#pragma once

#include "platform/context.h"

namespace dhns {

class LinkedContext {
public:
    LinkedContext(const platform::Context& first, const platform::Context& second) {
        auto [ctx, cancel] = platform::withCancel(first);
        ctx_ = ctx;
        cancel_ = cancel;
        hook_ = second.onCancel(cancel_);
    }
    ~LinkedContext() {
        hook_.release();
        cancel_();
    }
    LinkedContext(const LinkedContext&) = delete;
    LinkedContext& operator=(const LinkedContext&) = delete;

    const platform::Context& get() const { return ctx_; }

private:
    platform::Context ctx_ = platform::Context::background();
    platform::CancelFunc cancel_;
    platform::CancelHook hook_;
};

}  // namespace dhns
