// The error that carries its own reply code and scope up to the API layer,
// which finds it anywhere in a chain with Error::as<scope_error::ScopeErr>().
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace scope_error {

class ScopeErr : public platform::ErrorNode {
public:
    ScopeErr(platform::Error error, int64_t code, std::string scope)
        : error_(std::move(error)), code_(code), scope_(std::move(scope)) {}

    // The wrapped error's text alone; code and scope travel beside it.
    std::string message() const override { return error_.message(); }
    const platform::Error* unwrap() const override { return error_ ? &error_ : nullptr; }

    const std::string& Scope() const { return scope_; }
    int64_t Code() const { return code_; }
    const platform::Error& Cause() const { return error_; }

private:
    platform::Error error_;
    int64_t code_;
    std::string scope_;
};

}  // namespace scope_error
