/*
 * Tests getBody, which reads a whole request body through a pooled buffer and decodes it as JSON,
 * and the BodyBufferPool behind it. The decoding cases compare both the error text and what is
 * left in the target struct. The pool cases follow buffers as they are borrowed and come back at
 * the end of a scope, on one thread and on several.
 */
#include "service/core/request_body.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

struct LoginRequest {
    std::string user;
    int tries = 0;
};

// Gives one byte and then an error, so the read fails with part of the body already in the buffer.
class FailingReader : public platform::io::Reader {
public:
    platform::Result<size_t> read(char* buf, size_t n) override {
        if (!sent_ && n > 0) {
            sent_ = true;
            buf[0] = '{';
            return 1;
        }
        return platform::fail("connection reset by peer");
    }

private:
    bool sent_ = false;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template's own, so the unnamed
// namespace is closed before it and opened again after it. It must also come before the first
// getBody call that uses it.
template <>
constexpr auto platform::json::fields<LoginRequest>() {
    return std::tuple{json::field("user", &LoginRequest::user), json::field("tries", &LoginRequest::tries)};
}

namespace {

using service::BodyBufferPool;

TEST(GetBody, DecodesTheWholeBody) {
    struct Case {
        const char* name;
        std::string body;
        std::string user;
        int tries;
        std::string error;
    };
    // A syntax error leaves the struct untouched, even when a complete first value came before it,
    // as in "two values". A wrong type differs: user is already "c" when tries is refused, and it
    // stays.
    const Case cases[] = {
        {"plain", R"({"user":"root","tries":2})", "root", 2, ""},
        {"keys that name no field", R"({"user":"a","password":"secret","extra":[1]})", "a", 0, ""},
        {"a key in another case", R"({"USER":"b","Tries":1})", "b", 1, ""},
        {"empty body", "", "", 0, "unexpected end of JSON input"},
        {"malformed", R"({"user":)", "", 0, "unexpected end of JSON input"},
        {"two values", R"({"user":"a"}{"user":"b"})", "", 0, "invalid character '{' after top-level value"},
        {"wrong type keeps what decoded", R"({"user":"c","tries":"many"})", "c", 0,
         "json: cannot unmarshal string into Go struct field LoginRequest.tries of type int"},
        {"larger than one buffer", R"({"user":")" + std::string(100000, 'x') + R"("})", std::string(100000, 'x'), 0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::io::StringReader body(c.body);
        LoginRequest req;
        EXPECT_EQ(service::getBody(req, body).message(), c.error);
        EXPECT_EQ(req.user, c.user);
        EXPECT_EQ(req.tries, c.tries);
    }
}

TEST(GetBody, ReadErrorIsReturnedUnchangedAndTheBufferGoesBack) {
    size_t before = service::bodyBufferPool().idle();
    FailingReader body;
    LoginRequest req;
    EXPECT_EQ(service::getBody(req, body).message(), "connection reset by peer");
    // An empty pool makes a buffer and gets it back, so 0 becomes 1; a pool that held 3 lends one
    // and holds 3 again.
    EXPECT_EQ(service::bodyBufferPool().idle(), std::max<size_t>(before, 1));
}

TEST(BodyBufferPool, KeepsSmallBuffersAndDropsLargeOnes) {
    BodyBufferPool pool;
    const std::string* first = nullptr;
    {
        auto buf = pool.borrow();
        EXPECT_EQ(buf->capacity(), BodyBufferPool::kNewCapacity);
        buf->assign(10000, 'x');
        // Kept only to compare addresses later; the buffer itself belongs to the pool again after
        // this scope.
        first = &*buf;
    }
    ASSERT_EQ(pool.idle(), 1u);
    {
        auto again = pool.borrow();
        EXPECT_EQ(&*again, first) << "the same buffer comes back";
        EXPECT_TRUE(again->empty());
        EXPECT_GE(again->capacity(), 10000u) << "with the capacity it grew to";
        again->assign(BodyBufferPool::kMaxKept + 1, 'x');
    }
    EXPECT_EQ(pool.idle(), 0u) << "a buffer that grew past 64 KiB is dropped";
}

TEST(BodyBufferPool, EachConcurrentBorrowerGetsItsOwnBuffer) {
    BodyBufferPool pool;
    {
        auto a = pool.borrow();
        auto b = pool.borrow();
        EXPECT_NE(&*a, &*b);
    }
    EXPECT_EQ(pool.idle(), 2u);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&pool, i] {
            for (int k = 0; k < 200; ++k) {
                auto buf = pool.borrow();
                // Each thread fills its buffer with its own letter and yields before comparing, so
                // a buffer lent to two threads at once would show the wrong letter.
                buf->assign(64, static_cast<char>('a' + i));
                std::this_thread::yield();
                EXPECT_EQ(*buf, std::string(64, static_cast<char>('a' + i)));
                buf->clear();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_LE(pool.idle(), BodyBufferPool::kMaxIdle);
}

}  // namespace
