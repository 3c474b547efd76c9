/*
 * Supplies the plain text link of an error chain and the walks over a chain, which follow unwrap
 * until it gives a null pointer or a nil Error.
 */
#include "platform/error.h"

namespace platform {
namespace {

class TextError : public ErrorNode {
public:
    TextError(std::string message, Error cause) : message_(std::move(message)), cause_(std::move(cause)) {}
    std::string message() const override { return message_; }
    const Error* unwrap() const override { return cause_ ? &cause_ : nullptr; }

private:
    std::string message_;
    Error cause_;
};

}  // namespace

Error::Error(std::string message) : node_(std::make_shared<TextError>(std::move(message), Error())) {}

Error Error::wrap(std::string message, Error cause) {
    return Error(std::make_shared<TextError>(std::move(message), std::move(cause)));
}

Error Error::cause() const {
    if (!node_) return {};
    const Error* inner = node_->unwrap();
    return inner ? *inner : Error();
}

bool Error::is(const Error& target) const {
    // A nil target matches only a nil Error. Otherwise nodes are compared by address, so two
    // errors made separately with the same text do not match, while copies of one do.
    if (!target.node_) return !node_;
    for (const Error* e = this; e && e->node_;) {
        if (e->node_ == target.node_) return true;
        e = e->node_->unwrap();
    }
    return false;
}

}  // namespace platform
