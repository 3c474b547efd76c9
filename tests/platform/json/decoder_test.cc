/*
 * Feeds a streaming JSON decoder from readers that deliver text in pieces, and checks that values
 * come out one by one whatever the piece size. drain() collects the written-back values and the
 * final error as strings, so a whole stream compares against one list. The other tests cover
 * unread input, a failing reader and a value much larger than one read.
 */
#include "platform/json/decoder.h"

#include <gtest/gtest.h>

#include "platform/json/records.h"
#include "support/chunk_reader.h"

namespace {

using namespace jsontest;

using testsupport::ChunkReader;

// Decodes values until an error; returns each value written back, then the error.
std::vector<std::string> drain(platform::io::Reader& in) {
    json::Decoder dec(in);
    std::vector<std::string> got;
    // The bound stops a decoder that never reports an error from looping forever; the longest row
    // needs seven rounds, six values and the EOF.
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
    // Size 1 splits every token, 3 cuts in the middle of longer ones, and 4096 exceeds each whole
    // stream. A result that depends on where a read ends shows up as a difference between them.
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
    // A type error still consumes its value: the other field is filled and the decoder stands
    // right behind the closing brace.
    EXPECT_EQ(dec.decode(t).message(), "json: cannot unmarshal string into Go struct field Target.count of type int");
    EXPECT_EQ(t.Name, "a");
    EXPECT_EQ(dec.buffered(), " rest");
}

TEST(JsonDecoder, ReadErrorIsReturnedUnchanged) {
    // The failure arrives inside an unfinished object, where a plain end of stream would give
    // "unexpected EOF" instead.
    ChunkReader in("{\"a\":", 2, "connection reset");
    json::Decoder dec(in);
    json::Value v;
    EXPECT_EQ(dec.decode(v).message(), "connection reset");
}

TEST(JsonDecoder, LargeValueAcrossManyReads) {
    std::string big = "[";
    // The text comes to 108891 bytes, so at 1000 bytes a read the array spans over a hundred
    // reads.
    for (int i = 0; i < 20000; ++i) big += (i ? "," : "") + std::to_string(i);
    big += "]";
    ChunkReader in(big + " 1", 1000);
    json::Decoder dec(in);
    std::vector<int> v;
    ASSERT_FALSE(dec.decode(v));
    ASSERT_EQ(v.size(), 20000u);
    EXPECT_EQ(v.back(), 19999);
    int one = 0;
    // Finding the 1 shows that the bytes after the array were not lost with it.
    ASSERT_FALSE(dec.decode(one));
    EXPECT_EQ(one, 1);
}

}  // namespace
