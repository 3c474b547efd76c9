/*
 * Serves short in-memory contents through serveContent() into a Recorder and checks how
 * conditional headers, byte ranges and the content type shape the reply. A table covers validators
 * and single ranges on ten bytes whose values equal their offsets, so a body shows directly which
 * bytes were sent. Separate tests cover several ranges in one reply, sniffed types and empty
 * content. The request headers, and the Etag where one is used, must be in place before the call,
 * as it writes the whole answer.
 */
#include "platform/http/serve_content.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/http/recorder.h"

namespace {

using namespace platform::http;

// If-Modified-Since with this very second gives 304, and one second earlier gives 200, so the
// comparison is exact to the second.
const SystemTime kLastModified = *parseHttpTime("Tue, 02 Jan 2024 03:04:05 GMT");

// An empty contentRange requires that the reply has no value for that header.
struct ContentCase {
    const char* name;
    std::string method;
    std::map<std::string, std::string> headers;
    int status;
    std::string body;
    std::string contentRange;
};

// Ranges are inclusive and cut to the size: bytes=-3 of ten starts at 10 - 3 = 7 and gives 7-9,
// and 8-100 ends at 9. A well-formed range starting past the end is 416 with the size in
// Content-Range; a malformed one is 416 without it. Two ranges of ten bytes add up to 20, more
// than the file, so the whole is sent.
TEST(ServeContent, HonoursValidatorsAndRanges) {
    const StringContent content("0123456789");
    // A matching If-None-Match is 304 for GET but 412 for PUT, and its comparison ignores the W/
    // mark. An If-Range that does not match drops the range rather than failing, so the client
    // gets the whole content with 200.
    const ContentCase cases[] = {
        {"whole", "GET", {}, 200, "0123456789", ""},
        {"head", "HEAD", {}, 200, "", ""},
        {"one range", "GET", {{"Range", "bytes=2-4"}}, 206, "234", "bytes 2-4/10"},
        {"suffix", "GET", {{"Range", "bytes=-3"}}, 206, "789", "bytes 7-9/10"},
        {"open end", "GET", {{"Range", "bytes=8-"}}, 206, "89", "bytes 8-9/10"},
        {"end clipped", "GET", {{"Range", "bytes=8-100"}}, 206, "89", "bytes 8-9/10"},
        {"past the end", "GET", {{"Range", "bytes=20-"}}, 416, "invalid range: failed to overlap\n", "bytes */10"},
        {"malformed range", "GET", {{"Range", "bytes=5-2"}}, 416, "invalid range\n", ""},
        {"other unit", "GET", {{"Range", "lines=1-2"}}, 416, "invalid range\n", ""},
        {"ranges larger than the file", "GET", {{"Range", "bytes=0-9,0-9"}}, 200, "0123456789", ""},
        {"not modified since", "GET", {{"If-Modified-Since", "Tue, 02 Jan 2024 03:04:05 GMT"}}, 304, "", ""},
        {"modified since", "GET", {{"If-Modified-Since", "Tue, 02 Jan 2024 03:04:04 GMT"}}, 200, "0123456789", ""},
        {"modified since ignored on POST",
         "POST",
         {{"If-Modified-Since", "Tue, 02 Jan 2024 03:04:05 GMT"}},
         200,
         "0123456789",
         ""},
        {"unmodified since fails", "GET", {{"If-Unmodified-Since", "Mon, 01 Jan 2024 00:00:00 GMT"}}, 412, "", ""},
        {"unmodified since holds",
         "GET",
         {{"If-Unmodified-Since", "Tue, 02 Jan 2024 03:04:05 GMT"}},
         200,
         "0123456789",
         ""},
        {"none match weak", "GET", {{"If-None-Match", "\"x\", W/\"v1\""}}, 304, "", ""},
        {"none match on PUT", "PUT", {{"If-None-Match", "*"}}, 412, "", ""},
        {"if-match misses", "GET", {{"If-Match", "\"other\""}}, 412, "", ""},
        {"if-match strong", "GET", {{"If-Match", "\"other\", \"v1\""}}, 200, "0123456789", ""},
        {"if-range old date",
         "GET",
         {{"Range", "bytes=0-1"}, {"If-Range", "Mon, 01 Jan 2024 00:00:00 GMT"}},
         200,
         "0123456789",
         ""},
        {"if-range same date",
         "GET",
         {{"Range", "bytes=0-1"}, {"If-Range", "Tue, 02 Jan 2024 03:04:05 GMT"}},
         206,
         "01",
         "bytes 0-1/10"},
        {"if-range etag", "GET", {{"Range", "bytes=0-1"}, {"If-Range", "\"v1\""}}, 206, "01", "bytes 0-1/10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = Request::make(c.method, "/f/a.txt");
        ASSERT_TRUE(req);
        for (const auto& [k, v] : c.headers) req->header().set(k, v);
        Recorder w;
        // serveContent() takes no tag argument: it compares If-Match, If-None-Match and If-Range
        // with the Etag already set on the writer, so this must come first.
        w.header().set("Etag", "\"v1\"");
        serveContent(w, *req, "a.txt", kLastModified, content);
        EXPECT_EQ(w.status(), c.status);
        EXPECT_EQ(w.body(), c.body);
        EXPECT_EQ(w.sentHeader().get("Content-Range"), c.contentRange);
        if (c.status == 200 || c.status == 206) {
            EXPECT_EQ(w.sentHeader().get("Last-Modified"), "Tue, 02 Jan 2024 03:04:05 GMT");
            EXPECT_EQ(w.sentHeader().get("Accept-Ranges"), "bytes");
            EXPECT_EQ(w.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
            // HEAD sends no body but still announces the ten bytes a GET would send.
            EXPECT_EQ(w.sentHeader().get("Content-Length"), c.method == "HEAD" ? "10" : std::to_string(c.body.size()));
        }
        if (c.status == 304) {
            EXPECT_FALSE(w.sentHeader().has("Content-Type"));
        }
    }
}

// The ranges total four of ten bytes, so they are worth sending in parts. The blank after the
// comma in the Range header is accepted.
TEST(ServeContent, SeveralRangesGoAsMultipart) {
    const StringContent content("0123456789");
    auto req = Request::make("GET", "/a.js");
    ASSERT_TRUE(req);
    req->header().set("Range", "bytes=0-1, 5-6");
    Recorder w;
    serveContent(w, *req, "a.js", std::nullopt, content);
    EXPECT_EQ(w.status(), 206);
    std::string type = w.sentHeader().get("Content-Type");
    const std::string prefix = "multipart/byteranges; boundary=";
    // ASSERT, because substr() below would throw on a type shorter than the prefix.
    ASSERT_EQ(type.rfind(prefix, 0), 0u);
    // The boundary is read back from the reply and used to build the expected body, so the test
    // fixes its length but not its characters.
    std::string b = type.substr(prefix.size());
    EXPECT_EQ(b.size(), 60u);
    EXPECT_EQ(w.body(), "--" + b +
                            "\r\nContent-Range: bytes 0-1/10\r\nContent-Type: text/javascript; charset=utf-8\r\n\r\n01"
                            "\r\n--" +
                            b +
                            "\r\nContent-Range: bytes 5-6/10\r\nContent-Type: text/javascript; charset=utf-8\r\n\r\n56"
                            "\r\n--" +
                            b + "--\r\n");
    // The length counts the boundaries and part headers too, not just the four content bytes.
    EXPECT_EQ(w.sentHeader().get("Content-Length"), std::to_string(w.body().size()));
    // Without a modification time there is no date to send.
    EXPECT_FALSE(w.sentHeader().has("Last-Modified"));
}

// A name without an extension gives no type, so the leading bytes decide it.
TEST(ServeContent, SniffsUnknownKindsAndIgnoresRangesOnEmptyFiles) {
    auto req = Request::make("GET", "/blob");
    ASSERT_TRUE(req);
    const StringContent png("\x89PNG\x0D\x0A\x1A\x0A rest");
    Recorder w;
    serveContent(w, *req, "blob", std::nullopt, png);
    EXPECT_EQ(w.sentHeader().get("Content-Type"), "image/png");

    // Set only now, so the image above was served whole. On ten bytes a start past the end is 416,
    // but empty content has no byte to start at and is answered 200 with length 0.
    req->header().set("Range", "bytes=5-");
    const StringContent empty("");
    Recorder e;
    serveContent(e, *req, "empty.txt", std::nullopt, empty);
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(e.sentHeader().get("Content-Length"), "0");
}

}  // namespace
