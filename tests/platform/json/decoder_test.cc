#include "platform/json/decoder.h"

#include <gtest/gtest.h>

#include "platform/json/records.h"

namespace {

using namespace jsontest;

// Hands out at most `chunk` bytes per read, then an optional error instead of the end.
class ChunkReader : public platform::io::Reader {
public:
    ChunkReader(std::string data, size_t chunk, std::string error = "")
        : data_(std::move(data)), chunk_(chunk), error_(std::move(error)) {}
    platform::Result<size_t> read(char* buf, size_t n) override {
        if (pos_ == data_.size() && !error_.empty()) return platform::fail(error_);
        size_t k = std::min({n, chunk_, data_.size() - pos_});
        data_.copy(buf, k, pos_);
        pos_ += k;
        return k;
    }

private:
    std::string data_;
    size_t chunk_;
    size_t pos_ = 0;
    std::string error_;
};

// Decodes values until an error; returns each value written back, then the error.
std::vector<std::string> drain(platform::io::Reader& in) {
    json::Decoder dec(in);
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) {
        json::Value v;
        if (platform::Error e = dec.decode(v)) {
            got.push_back("error: " + e.message());
            // The error sticks.
            EXPECT_EQ(dec.decode(v).message(), e.message());
            break;
        }
        got.push_back(*json::marshal(v));
    }
    return got;
}

TEST(JsonDecoder, ReadsValuesOneAfterAnother) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"several values",
         "{\"a\":1} [2]\n\"s\" 3 true null",
         {R"({"a":1})", "[2]", R"("s")", "3", "true", "null", "error: EOF"}},
        {"a number at the very end", "  7", {"7", "error: EOF"}},
        {"empty stream", "", {"error: EOF"}},
        {"blanks only", " \n\t", {"error: EOF"}},
        {"cut inside a value", "{\"a\":1} {\"a\":", {R"({"a":1})", "error: unexpected EOF"}},
        {"cut inside a literal", "tru", {"error: unexpected EOF"}},
        {"the first value is taken even before garbage",
         "{\"a\":1}xyz",
         {R"({"a":1})", "error: invalid character 'x' looking for beginning of value"}},
        {"syntax error in the first value", "[1,]", {"error: invalid character ']' looking for beginning of value"}},
    };
    for (size_t chunk : {1, 3, 4096}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
            ChunkReader in(c.stream, chunk);
            EXPECT_EQ(drain(in), c.want);
        }
    }
}

TEST(JsonDecoder, LeavesWhatFollowsUnread) {
    platform::io::StringReader in(R"({"name":"a","count":"x"} rest)");
    json::Decoder dec(in);
    Target t;
    EXPECT_EQ(dec.decode(t).message(), "json: cannot unmarshal string into Go struct field Target.count of type int");
    EXPECT_EQ(t.Name, "a");
    EXPECT_EQ(dec.buffered(), " rest");
}

TEST(JsonDecoder, ReadErrorIsReturnedUnchanged) {
    ChunkReader in("{\"a\":", 2, "connection reset");
    json::Decoder dec(in);
    json::Value v;
    EXPECT_EQ(dec.decode(v).message(), "connection reset");
}

TEST(JsonDecoder, LargeValueAcrossManyReads) {
    std::string big = "[";
    for (int i = 0; i < 20000; ++i) big += (i ? "," : "") + std::to_string(i);
    big += "]";
    ChunkReader in(big + " 1", 1000);
    json::Decoder dec(in);
    std::vector<int> v;
    ASSERT_FALSE(dec.decode(v));
    ASSERT_EQ(v.size(), 20000u);
    EXPECT_EQ(v.back(), 19999);
    int one = 0;
    ASSERT_FALSE(dec.decode(one));
    EXPECT_EQ(one, 1);
}

}  // namespace
