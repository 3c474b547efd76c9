/*
 * Checks that a ScopeErr keeps its code and scope reachable under further message prefixes while
 * adding no text of its own.
 */
#include "lib/scope_error/scope_err.h"

#include <gtest/gtest.h>

namespace {

using platform::Error;
using scope_error::ScopeErr;

TEST(ScopeErr, CarriesCodeAndScopeThroughAChain) {
    const Error sentinel("wireless not compatible");
    Error scoped(std::make_shared<ScopeErr>(sentinel, -10001, "wireless"));
    // Two prefixes sit above the ScopeErr, so as() has to walk the chain and not just look at the
    // outermost node.
    Error outer = platform::wrapPrefix("set wifi: ", platform::wrapPrefix("driver: ", scoped));

    EXPECT_EQ(scoped.message(), "wireless not compatible");
    EXPECT_EQ(outer.message(), "set wifi: driver: wireless not compatible");
    const auto* found = outer.as<ScopeErr>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Code(), -10001);
    EXPECT_EQ(found->Scope(), "wireless");
    EXPECT_TRUE(found->Cause().is(sentinel));
    // Unwrapping passes through it to the wrapped error.
    EXPECT_TRUE(outer.is(sentinel));
    EXPECT_TRUE(scoped.cause().is(sentinel));
}

TEST(ScopeErr, OutermostWinsAndAbsentIsNull) {
    Error inner(std::make_shared<ScopeErr>(Error("inner"), 1, "a"));
    Error outer(std::make_shared<ScopeErr>(platform::wrapPrefix("ctx: ", inner), 2, ""));
    // Both nodes are ScopeErr; the search stops at the outer one, so code 2 hides the inner 1.
    ASSERT_NE(outer.as<ScopeErr>(), nullptr);
    EXPECT_EQ(outer.as<ScopeErr>()->Code(), 2);
    EXPECT_EQ(outer.as<ScopeErr>()->Scope(), "");
    EXPECT_EQ(outer.message(), "ctx: inner");

    // Null covers both a chain without such a node and an empty error.
    EXPECT_EQ(platform::wrapPrefix("x: ", Error("plain")).as<ScopeErr>(), nullptr);
    EXPECT_EQ(Error().as<ScopeErr>(), nullptr);
}

}  // namespace
