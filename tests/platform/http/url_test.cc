/*
 * Checks the URL and header helpers on literal inputs: path cleaning, percent-escaping both ways,
 * query parsing, and header lookup by canonical key. The tests are independent of each other and
 * hold no shared state.
 */
#include "platform/http/url.h"

#include <gtest/gtest.h>

#include "platform/http/header.h"

namespace {

using namespace platform::http;

TEST(Url, CleansPathsAsTheRouterAndGoDo) {
    // The router form is rooted and keeps a trailing slash, so "//a///b//" gives "/a/b/". The
    // other form drops that slash and leaves relative paths relative, so "../a/../.." stays
    // "../..".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // input, router form, path.Clean form
        {"", "/", "."},
        {"/", "/", "/"},
        {"a/b", "/a/b", "a/b"},
        {"//a///b//", "/a/b/", "/a/b"},
        {"/a/./b/.", "/a/b/", "/a/b"},
        {"/a/b/../c", "/a/c", "/a/c"},
        {"/../../x", "/x", "/x"},
        {"/a/..", "/", "/"},
        {"../a/../..", "/", "../.."},
    };
    for (const auto& [in, router, go] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(cleanPath(in), router);
        EXPECT_EQ(pathClean(in), go);
    }
}

TEST(Url, DecodesAndEscapes) {
    // The flag selects query rules, under which a plus sign means a space; in a path it stays a
    // plus.
    EXPECT_EQ(unescape("/a%20b%2Fc+d", false).value(), "/a b/c+d");
    EXPECT_EQ(unescape("a+b%21", true).value(), "a b!");
    for (const char* bad : {"%", "%2", "%zz", "/a%g1"}) {
        SCOPED_TRACE(bad);
        auto r = unescape(bad, false);
        ASSERT_FALSE(r);
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(r.error().message().rfind("invalid URL escape \"%", 0), 0u);
    }
    EXPECT_EQ(escapePath("/a b/ü?#x"), "/a%20b/%C3%BC%3F%23x");
    EXPECT_EQ(escapeQuery("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
}

TEST(Url, ParsesQueriesAsGo) {
    // A pair with a broken escape or a semicolon is dropped alone; the pairs around it survive.
    Values v = parseQuery("a=1&b=x+y&a=2&bad=%zz&semi=1;2&=empty&flag&c=%41");
    EXPECT_EQ(v.all("a"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(v.get("b"), "x y");
    EXPECT_FALSE(v.has("bad"));
    EXPECT_FALSE(v.has("semi"));
    EXPECT_EQ(v.get(""), "empty");
    EXPECT_TRUE(v.has("flag"));
    EXPECT_EQ(v.get("c"), "A");
}

TEST(Header, KeysAreCanonicalAndTokensFound) {
    EXPECT_EQ(canonicalKey("x-forwarded-sid"), "X-Forwarded-Sid");
    EXPECT_EQ(canonicalKey("CONTENT-type"), "Content-Type");
    EXPECT_EQ(canonicalKey("bad key"), "bad key");
    Header h;
    h.add("connection", "keep-alive, Close");
    h.add("Connection", "upgrade");
    EXPECT_EQ(h.values("CONNECTION"), (std::vector<std::string>{"keep-alive, Close", "upgrade"}));
    // Tokens are split at commas and compared whole, ignoring case.
    EXPECT_TRUE(hasToken(h.get("Connection"), "close"));
    EXPECT_FALSE(hasToken("closed", "close"));
    h.set("Connection", "x");
    EXPECT_EQ(h.values("Connection").size(), 1u);
}

}  // namespace
