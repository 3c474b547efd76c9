/*
 * Checks the error chain: an empty error is false and has an empty text, a prefix adds to the
 * text, and searches by type or identity look through wrappers.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

namespace {

using platform::Error;

// Adds a type to the chain but no text. unwrap() points into the node itself, so the pointer is
// good only while the node lives.
struct CodeError : platform::ErrorNode {
    explicit CodeError(Error inner) : inner(std::move(inner)) {}
    std::string message() const override { return inner.message(); }
    const Error* unwrap() const override { return &inner; }
    Error inner;
};

TEST(Error, NilAndMessages) {
    Error nil;
    EXPECT_FALSE(nil);
    EXPECT_EQ(nil.message(), "");
    Error e("boom");
    EXPECT_TRUE(e);
    EXPECT_EQ(fmt::format("{}", platform::wrapPrefix("step failed: ", e)), "step failed: boom");
}

TEST(Error, ChainIsSearchedOutermostFirst) {
    Error sentinel("sentinel");
    Error typed(std::make_shared<CodeError>(sentinel));
    Error outer = platform::wrapPrefix("outer: ", typed);
    ASSERT_NE(outer.as<CodeError>(), nullptr);
    EXPECT_EQ(outer.as<CodeError>()->message(), "sentinel");
    EXPECT_TRUE(outer.is(sentinel));
    EXPECT_FALSE(outer.is(Error("sentinel")));  // same text, another error
    EXPECT_EQ(outer.cause().message(), "sentinel");
    EXPECT_EQ(Error("plain").as<CodeError>(), nullptr);
}

}  // namespace
