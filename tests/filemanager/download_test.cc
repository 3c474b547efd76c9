/*
 * Calls handleDownload directly, with a request built in memory and a Recorder that keeps the
 * status, headers and body. The fixture's constructor writes a 20-byte file and only then sets its
 * time, since writing afterwards would change it. The tests turn queries and headers into requests
 * through get() and compare the recorded replies. For a multipart reply the boundary is first read
 * from Content-Type, because the body can't be checked without it.
 */
#include "filemanager/download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/http/http_time.h"
#include "platform/http/recorder.h"
#include "workspace.h"

namespace filemanager {
namespace {

using platform::http::Recorder;
using platform::http::Request;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Twenty different bytes, so a body shows which offsets were sent: offset 10 is 'a' and offset 17
// is 'h'.
constexpr std::string_view kData = "0123456789abcdefghij";
constexpr time_t kFileMtime = 1704164645;  // Tue, 02 Jan 2024 03:04:05 GMT

std::string httpTime(time_t t) { return platform::http::formatHttpTime(std::chrono::system_clock::from_time_t(t)); }

class Download : public ::testing::Test {
protected:
    Download() {
        ws.write("files/data.bin", kData);
        ws.mkdir("files/sub");
        // HTTP dates carry whole seconds, so the nanoseconds are zero and the file's time equals
        // the date sent in the conditional headers.
        timespec times[2] = {{kFileMtime, 0}, {kFileMtime, 0}};
        ::utimensat(AT_FDCWD, ws.path("files/data.bin").c_str(), times, 0);
    }

    Recorder get(const std::string& query, const Headers& headers = {}, const std::string& method = "GET") {
        auto r = Request::make(method, "/api/download?" + query);
        EXPECT_TRUE(r);
        for (const auto& [k, v] : headers) r->header().add(k, v);
        Recorder rec;
        handleDownload(ws.opts, rec, *r);
        return rec;
    }

    testing::Workspace ws;
};

TEST_F(Download, ConditionalsAndRanges) {
    const std::string modified = httpTime(kFileMtime);
    const std::string earlier = httpTime(kFileMtime - 3600);
    struct Case {
        const char* name;
        std::string method;
        Headers headers;
        int status;
        std::string body;  // "*" for a multipart body, checked apart
        std::string contentRange;
    };
    // Offsets run from 0 to 19: "bytes=-3" starts at 20 - 3 = 17, and "bytes=20-30" starts one
    // past the end, so it gets 416 with the size in Content-Range, while the malformed "5-2" gets
    // no such header. An older If-Range date drops the range and sends the whole file, but a
    // failed If-Match or If-Unmodified-Since refuses with 412. If-None-Match with * gives 304 to
    // GET and 412 to POST.
    const Case cases[] = {
        {"whole file", "GET", {}, 200, std::string(kData), ""},
        {"head", "HEAD", {}, 200, "", ""},
        {"one range", "GET", {{"Range", "bytes=2-5"}}, 206, "2345", "bytes 2-5/20"},
        {"suffix", "GET", {{"Range", "bytes=-3"}}, 206, "hij", "bytes 17-19/20"},
        {"open end", "GET", {{"Range", "bytes=18-"}}, 206, "ij", "bytes 18-19/20"},
        {"two ranges", "GET", {{"Range", "bytes=0-1,10-11"}}, 206, "*", ""},
        {"past the end", "GET", {{"Range", "bytes=20-30"}}, 416, "invalid range: failed to overlap\n", "bytes */20"},
        {"malformed range", "GET", {{"Range", "bytes=5-2"}}, 416, "invalid range\n", ""},
        {"not modified since", "GET", {{"If-Modified-Since", modified}}, 304, "", ""},
        {"modified since", "GET", {{"If-Modified-Since", earlier}}, 200, std::string(kData), ""},
        {"none match star", "GET", {{"If-None-Match", "*"}}, 304, "", ""},
        {"none match star on post", "POST", {{"If-None-Match", "*"}}, 412, "", ""},
        {"unmodified since earlier", "GET", {{"If-Unmodified-Since", earlier}}, 412, "", ""},
        {"unmodified since now",
         "GET",
         {{"If-Unmodified-Since", modified}, {"Range", "bytes=0-0"}},
         206,
         "0",
         "bytes 0-0/20"},
        {"if-match a tag", "GET", {{"If-Match", "\"v1\""}}, 412, "", ""},
        {"if-range same date", "GET", {{"If-Range", modified}, {"Range", "bytes=1-1"}}, 206, "1", "bytes 1-1/20"},
        {"if-range older date", "GET", {{"If-Range", earlier}, {"Range", "bytes=1-1"}}, 200, std::string(kData), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec = get("dir=files&name=data.bin", c.headers, c.method);
        const auto& h = rec.sentHeader();
        EXPECT_EQ(rec.status(), c.status);
        EXPECT_EQ(h.get("Content-Range"), c.contentRange);
        // These two headers are expected on every outcome, 304, 412 and 416 included.
        EXPECT_EQ(h.get("Last-Modified"), modified);
        EXPECT_EQ(h.get("Content-Disposition"), R"(attachment; filename="data.bin")");
        if (c.status == 200 || c.status == 206) {
            EXPECT_EQ(h.get("Accept-Ranges"), "bytes");
            // HEAD announces the 20 bytes a GET would send, though its own body is empty.
            EXPECT_EQ(h.get("Content-Length"), std::to_string(c.method == "HEAD" ? kData.size() : rec.body().size()));
        }
        if (c.body != "*") {
            EXPECT_EQ(rec.body(), c.body);
            if (c.status == 200 || c.status == 206) {
                EXPECT_EQ(h.get("Content-Type"), "application/octet-stream");
            }
            continue;
        }
        std::string type = h.get("Content-Type");
        ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
        // The first '=' is the one that ends the prefix checked above, so what follows it is the
        // boundary.
        std::string boundary = type.substr(type.find('=') + 1);
        EXPECT_EQ(rec.body(),
                  "--" + boundary +
                      "\r\nContent-Range: bytes 0-1/20\r\nContent-Type: application/octet-stream\r\n\r\n01"
                      "\r\n--" +
                      boundary +
                      "\r\nContent-Range: bytes 10-11/20\r\nContent-Type: application/octet-stream\r\n\r\nab"
                      "\r\n--" +
                      boundary + "--\r\n");
    }
}

// Every part costs a head and a write: past 100 the ranges are ignored and
// the whole file goes out, as when they add up to more than the file.
TEST_F(Download, ManyRangesGetTheWholeFile) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>('a' + i % 26);
    ws.write("files/long.txt", data);
    struct Case {
        int ranges;
        int step;  // between the starts of two one-byte ranges
        int status;
    };
    // A step of 2 leaves a byte between ranges, so none touch, and 100 of them end at offset 198,
    // well within the 1000 bytes. 101 ranges ask for just 101 bytes, so their number alone brings
    // the 200; 4000 times "0-0" is over both limits.
    const Case cases[] = {{2, 2, 206}, {100, 2, 206}, {101, 2, 200}, {4000, 0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges);
        std::string spec = "bytes=";
        for (int i = 0; i < c.ranges; ++i) {
            int at = i * c.step;
            spec += fmt::format("{}{}-{}", i ? "," : "", at, at);
        }
        Recorder rec = get("dir=files&name=long.txt", {{"Range", spec}});
        EXPECT_EQ(rec.status(), c.status);
        if (c.status == 200) {
            EXPECT_EQ(rec.body(), data);
            continue;
        }
        const std::string type = rec.sentHeader().get("Content-Type");
        ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
        std::string boundary = type.substr(type.find('=') + 1);
        size_t parts = 0;
        // The file holds only lowercase letters, so a match for the dashes and boundary can't come
        // from its data. Two ranges give 3 such lines.
        for (size_t at = rec.body().find("--" + boundary); at != std::string::npos;
             at = rec.body().find("--" + boundary, at + 1))
            ++parts;
        EXPECT_EQ(parts, static_cast<size_t>(c.ranges) + 1);  // and the closing line
    }
}

TEST_F(Download, RefusalsNamesAndFolders) {
    ASSERT_EQ(::mkfifo(ws.path("files/pipe").c_str(), 0644), 0);
    // The query is decoded before use: "..%2F.." is "../.." and the name is "etc/passwd". That
    // gets the same 404 as a missing file.
    const std::tuple<const char*, std::string, int, std::string> refused[] = {
        {"no name", "dir=files", 400, "No filename\n"},
        {"missing", "dir=files&name=nothing", 404, "Not found\n"},
        // A FIFO is never opened: opening it would wait for a writer.
        {"fifo", "dir=files&name=pipe", 404, "Not found\n"},
        {"above the top", "dir=..%2F..&name=etc%2Fpasswd", 404, "Not found\n"},
    };
    for (const auto& [name, query, status, body] : refused) {
        SCOPED_TRACE(name);
        Recorder rec = get(query);
        EXPECT_EQ(rec.status(), status);
        EXPECT_EQ(rec.body(), body);
        EXPECT_EQ(rec.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(rec.sentHeader().get("X-Content-Type-Options"), "nosniff");
    }

    // A folder is pointed at relative to the route, the query kept.
    Recorder folder = get("dir=files&name=sub");
    EXPECT_EQ(folder.status(), 301);
    // Resolved against /api/download, this replaces the last path segment and gives /api/download/
    // with the query, whatever path stands in front of it.
    EXPECT_EQ(folder.sentHeader().get("Location"), "download/?dir=files&name=sub");

    const std::string odd = "q\"uo\\te\nü.json";
    ws.write("files/" + odd, "{}");
    // urlEncode returns the pair as "x=" and the encoded name; substr(2) drops the "x=" and keeps
    // the value.
    Recorder quoted = get("dir=files&name=" + testing::urlEncode({{"x", odd}}).substr(2));
    EXPECT_EQ(quoted.status(), 200);
    // The quote and the backslash each gain a backslash, and the newline becomes a backslash and
    // an n, as a raw line break would end the header. The bytes of ü pass unchanged.
    EXPECT_EQ(quoted.sentHeader().get("Content-Disposition"), "attachment; filename=\"q\\\"uo\\\\te\\nü.json\"");
    EXPECT_EQ(quoted.sentHeader().get("Content-Type"), "application/json");
    EXPECT_EQ(quoted.body(), "{}");
}

}  // namespace
}  // namespace filemanager
