// Go-shaped errors: a message, an optional wrapped cause, and typed nodes
// (exit status, scoped error, ...) that callers find by walking the chain.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace platform {

class Error;

// One link of an error chain. Subclass it for errors that carry data.
class ErrorNode {
public:
    virtual ~ErrorNode() = default;
    virtual std::string message() const = 0;
    virtual const Error* unwrap() const { return nullptr; }
};

// A value type; the default-constructed Error is "no error" (Go's nil).
class Error {
public:
    Error() = default;
    explicit Error(std::string message);
    explicit Error(std::shared_ptr<const ErrorNode> node) : node_(std::move(node)) {}

    // An error whose text is `message` and whose cause stays reachable (Go's %w).
    static Error wrap(std::string message, Error cause);

    explicit operator bool() const { return node_ != nullptr; }
    std::string message() const { return node_ ? node_->message() : std::string(); }
    // The wrapped error, or a nil Error.
    Error cause() const;
    const ErrorNode* node() const { return node_.get(); }

    // The first node of type T in the chain, outermost first (Go's errors.As).
    template <class T>
    const T* as() const {
        for (const Error* e = this; e && e->node_;) {
            if (auto* hit = dynamic_cast<const T*>(e->node_.get())) return hit;
            e = e->node_->unwrap();
        }
        return nullptr;
    }
    // Whether `target` (a sentinel made once) is in the chain (Go's errors.Is).
    bool is(const Error& target) const;

private:
    std::shared_ptr<const ErrorNode> node_;
};

template <class... Args>
Error errorf(fmt::format_string<Args...> format, Args&&... args) {
    return Error(fmt::format(format, std::forward<Args>(args)...));
}

// prefix + cause's text, with the cause reachable: fmt.Errorf("prefix%w", cause).
inline Error wrapPrefix(std::string_view prefix, const Error& cause) {
    return Error::wrap(std::string(prefix) + cause.message(), cause);
}

// The (value, error) shape of Go.
template <class T>
using Result = tl::expected<T, Error>;
using tl::unexpected;

inline unexpected<Error> fail(Error e) { return unexpected<Error>(std::move(e)); }
inline unexpected<Error> fail(std::string message) { return unexpected<Error>(Error(std::move(message))); }

}  // namespace platform

template <>
struct fmt::formatter<platform::Error> : fmt::formatter<std::string> {
    auto format(const platform::Error& e, format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
