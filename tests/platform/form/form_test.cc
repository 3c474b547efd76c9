/*
 * Checks how a request's body and query become one Form, for url-encoded and multipart bodies.
 * Form::parse reads everything at once and skips files, while FormReader hands out file parts one
 * by one: nextFile() moves to the next file, readFile() passes its content to a sink, and finish()
 * reads what is left and returns the form. Multipart bodies are fed in reads of several sizes, so
 * that boundaries and headers are cut at different places. Across the tests a failed body loses
 * its values, while those of the query stay.
 */
#include "platform/form/form.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/chunk_reader.h"

namespace platform::form {
namespace {

using io::StringReader;

using testsupport::ChunkReader;

// Fails on the first read, so a form built from it can get values from the query alone.
class FailingReader : public io::Reader {
public:
    Result<size_t> read(char*, size_t) override { return fail("connection reset"); }
};

const char* const kMultipart = "multipart/form-data; boundary=XyZ";
// Read sizes for the same body: a step of 1 cuts every boundary and line end apart, while 64 KiB
// is more than the whole of each well-formed body.
const size_t kSteps[] = {1, 2, 7, 64 * 1024};

// A whole form, with the content of each file part it holds.
struct Parsed {
    Form form;
    // In body order, holding just the files whose content was read to the end without an error.
    std::vector<std::pair<FilePart, std::string>> files;
    // The content of the first file part of `key`, or nullopt.
    std::optional<std::string> file(std::string_view key) const {
        for (const auto& [part, content] : files) {
            if (part.name == key) return content;
        }
        return std::nullopt;
    }
};

// Drives a FormReader through its full order of calls. A failure does not come back separately:
// nextFile() returns nothing both at the end of the body and after an error, so callers must look
// at form.error().
Parsed parseAll(io::Reader& body, std::string_view rawQuery = "", const Limits& limits = {}) {
    FormReader reader(kMultipart, rawQuery, body, limits);
    Parsed out;
    while (auto part = reader.nextFile()) {
        std::string content;
        // The content may come in several pieces, so the sink appends. Returning an empty Error
        // tells the reader to go on.
        Error e = reader.readFile([&](std::string_view piece) {
            content += piece;
            return Error();
        });
        // A file that broke off is dropped here, which is why the malformed bodies below expect
        // file("f") to be nullopt and not a partial text.
        if (!e) out.files.emplace_back(std::move(*part), std::move(content));
    }
    out.form = reader.finish();
    return out;
}

TEST(Form, BodyValuesComeBeforeQueryValues) {
    for (const char* type :
         {"application/x-www-form-urlencoded", "APPLICATION/X-WWW-FORM-URLENCODED; charset=UTF-8", kMultipart}) {
        // Compared as std::string because == on two char pointers would compare addresses, not
        // text.
        std::string body = std::string(type) == kMultipart
                               ? "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nbody\r\n--XyZ--\r\n"
                               : "a=body";
        StringReader reader(body);
        Form form = Form::parse(type, "a=query&q=only", reader);
        EXPECT_FALSE(form.error()) << type;
        EXPECT_EQ(form.value("a"), "body") << type;
        EXPECT_EQ(form.values("a"), (std::vector<std::string>{"body", "query"})) << type;
        EXPECT_EQ(form.queryValue("a"), "query") << type;
        EXPECT_EQ(form.value("q"), "only") << type;
        EXPECT_EQ(form.value("absent"), "") << type;
    }
}

// The body "a=body" would be a valid form, and its value would come before the query's. Getting
// "query" shows that it was left alone.
TEST(Form, BodiesOfOtherTypesAreNotRead) {
    for (const char* type : {"", "text/plain", "application/json", "not a type/"}) {
        StringReader reader("a=body");
        Form form = Form::parse(type, "a=query", reader);
        EXPECT_EQ(form.value("a"), "query") << type;
    }
}

TEST(Form, UrlEncodedBodyOverTheLimitReadsAsEmpty) {
    const size_t limit = 10 << 20;
    for (size_t size : {limit, limit + 1}) {
        // "a=" and "&b=" take 5 bytes, so size - 5 fill characters make the body exactly size
        // bytes long.
        std::string body = "a=" + std::string(size - 5, 'x') + "&b=";
        ASSERT_EQ(body.size(), size);
        StringReader reader(body);
        Form form = Form::parse("application/x-www-form-urlencoded", "q=1", reader);
        // One byte over the limit of 10485760 drops the whole body, not just its end: a is empty
        // instead of cut short.
        EXPECT_EQ(form.value("a").size(), size <= limit ? size - 5 : 0) << size;
        EXPECT_EQ(static_cast<bool>(form.error()), size > limit) << size;
        EXPECT_EQ(form.value("q"), "1");
    }
}

TEST(Form, UnreadableBodyKeepsQueryValues) {
    for (const char* type : {"application/x-www-form-urlencoded", kMultipart}) {
        FailingReader reader;
        Form form = Form::parse(type, "q=1", reader);
        // The reader's own error comes through with its text unchanged.
        EXPECT_EQ(form.error().message(), "connection reset") << type;
        EXPECT_EQ(form.value("q"), "1");
    }
}

// A multipart body and the name that identifies it in failure messages.
struct Body {
    const char* name;
    std::string text;
};

// All three bodies carry the same two parts, the value dir and the file x.bin, so one set of
// expectations serves them all. They differ in line ends, in text around the parts and in parts
// that must be passed over.
TEST(Multipart, WellFormedBodies) {
    const Body bodies[] = {
        {"crlf",
         "--XyZ\r\nContent-Disposition: form-data; name=\"dir\"\r\n\r\n/a b\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bin\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\nline1\r\n--XyZa\r\n--Xy\r\n\r\n--XyZ--\r\n"},
        {"lf line ends, preamble, epilogue and padding",
         "preamble --XyZ\n--XyZx\n--XyZ \t\ncontent-disposition: form-data; name=dir\n\n/a b\n"
         "--XyZ\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bin\"\n\n"
         "line1\r\n--XyZa\r\n--Xy\r\n\n--XyZ--epilogue --XyZ"},
        {"folded header, skipped parts, closing boundary without line end",
         "--XyZ\r\nContent-Disposition: form-data;\r\n name=\"dir\"\r\n\r\n/a b\r\n"
         "--XyZ\r\nContent-Disposition: attachment; name=\"dir\"\r\n\r\nnot a form value\r\n"
         "--XyZ\r\nContent-Disposition: form-data; filename=\"nameless\"\r\n\r\nskipped\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bin\"\r\n\r\n"
         "line1\r\n--XyZa\r\n--Xy\r\n\r\n--XyZ--"},
    };
    for (const Body& b : bodies) {
        for (size_t step : kSteps) {
            ChunkReader reader(b.text, step);
            Parsed parsed = parseAll(reader);
            SCOPED_TRACE(std::string(b.name) + ", step " + std::to_string(step));
            EXPECT_FALSE(parsed.form.error()) << parsed.form.error().message();
            // Exactly one value: the attachment that is also named "dir" must not add a second.
            EXPECT_EQ(parsed.form.values("dir"), std::vector<std::string>{"/a b"});
            EXPECT_TRUE(parsed.form.inBody("dir"));
            // Stops here on a wrong count, because back() on an empty vector is undefined.
            ASSERT_EQ(parsed.files.size(), 1u);
            const auto& [part, content] = parsed.files.back();
            EXPECT_EQ(part.name, "file");
            EXPECT_EQ(part.fileName, "x.bin");
            // The line break right before a boundary belongs to the boundary. Of the two breaks
            // that follow "--Xy" in the body, the first is therefore content and the second is
            // not. "--XyZa" stays in the content too, since a boundary must not run on into other
            // text.
            EXPECT_EQ(content, "line1\r\n--XyZa\r\n--Xy\r\n");
            // Form::parse reads the same values and skips the file.
            ChunkReader again(b.text, step);
            Form form = Form::parse(kMultipart, "", again);
            EXPECT_FALSE(form.error());
            EXPECT_EQ(form.values("dir"), std::vector<std::string>{"/a b"});
        }
    }
}

TEST(Multipart, EdgeShapes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> values;  // of key "v"
        std::string fileName;             // of key "f", empty for none
    };
    const Case cases[] = {
        {"no parts", "--XyZ--\r\n", {}, ""},
        {"empty value, then a part whose boundary follows its headers at once",
         "--XyZ\r\nContent-Disposition: form-data; name=v\r\n\r\n\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=v\r\n\r\n--XyZ--\r\n",
         {"", ""},
         ""},
        {"list values in order and an empty file",
         "--XyZ\r\nContent-Disposition: form-data; name=v\r\n\r\n1\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a\\\"q\\\".txt\"\r\n\r\n\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=v\r\n\r\n2\r\n--XyZ--\r\n",
         {"1", "2"},
         "a\"q\".txt"},
    };
    for (const Case& c : cases) {
        StringReader reader(c.text);
        Parsed parsed = parseAll(reader);
        EXPECT_FALSE(parsed.form.error()) << c.name << ": " << parsed.form.error().message();
        EXPECT_EQ(parsed.form.values("v"), c.values) << c.name;
        EXPECT_EQ(parsed.files.empty() ? "" : parsed.files[0].first.fileName, c.fileName) << c.name;
        // An absent file and an empty one both give "" here; the check of the file name above
        // tells them apart.
        EXPECT_EQ(parsed.file("f").value_or(""), "") << c.name;
    }
}

// Nearly every body starts with the complete part `good`, so an empty "v" shows that values
// already read are dropped when a later part turns out to be broken.
TEST(Multipart, MalformedBodiesKeepNothingFromTheBody) {
    const std::string good = "--XyZ\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\nkept?\r\n";
    const std::string file = "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\n";
    const Body bodies[] = {
        {"no boundary at all", "just text\r\n"},
        {"ends inside a value", good + "--XyZ\r\nContent-Disposition: form-data; name=\"w\"\r\n\r\nunfinished"},
        {"ends inside a file", good + file + std::string(100000, 'z')},
        {"ends inside the headers", good + "--XyZ\r\nContent-Disposition: form-data; name=\"w\"\r\n"},
        {"header without colon", good + "--XyZ\r\nContent-Disposition form-data\r\n\r\nx\r\n--XyZ--\r\n"},
        {"junk after a boundary", good + "--XyZ junk\r\n\r\nx\r\n--XyZ--\r\n"},
        {"headers too large", good + "--XyZ\r\nX: " + std::string(20000, 'h') + "\r\n\r\nx\r\n--XyZ--\r\n"},
        {"header line never ends", good + "--XyZ\r\nX: " + std::string(20000, 'h')},
    };
    for (const Body& b : bodies) {
        // The small step cuts boundaries and headers apart; the large one is still shorter than
        // the unfinished file of 100000 bytes.
        for (size_t step : {size_t{3}, size_t{64 * 1024}}) {
            ChunkReader reader(b.text, step);
            Parsed parsed = parseAll(reader, "q=1");
            SCOPED_TRACE(std::string(b.name) + ", step " + std::to_string(step));
            EXPECT_TRUE(parsed.form.error());
            EXPECT_EQ(parsed.form.value("v"), "");
            EXPECT_FALSE(parsed.form.inBody("v"));
            EXPECT_EQ(parsed.file("f"), std::nullopt);
            EXPECT_EQ(parsed.form.value("q"), "1");
        }
    }
    // The body is well formed here; what is missing is the boundary parameter in the content type.
    StringReader reader(good + "--XyZ--\r\n");
    Form form = Form::parse("multipart/form-data", "", reader);
    EXPECT_EQ(form.error().message(), "no multipart boundary param in Content-Type");
}

TEST(Multipart, ValuesBeyondTheMemoryLimitFailTheForm) {
    std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\n0123456789\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=b\r\n\r\n0123456789\r\n--XyZ--\r\n";
    // The two values hold 10 bytes each, so 20 is just enough and 19 is one too few. That 20
    // suffices shows that names and headers do not count towards the limit.
    for (size_t limit : {size_t{20}, size_t{19}}) {
        StringReader reader(body);
        Form form = Form::parse(kMultipart, "", reader, Limits{.maxMemory = limit});
        EXPECT_EQ(form.value("b"), limit == 20 ? "0123456789" : "") << limit;
        EXPECT_EQ(static_cast<bool>(form.error()), limit < 20) << limit;
    }
}

// Generates a large file part without holding it, then the rest of the form.
class LargeBody : public io::Reader {
public:
    // At most `step` bytes per read, as a socket hands them out.
    LargeBody(size_t fileBytes, size_t step)
        : head_("--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big\"\r\n\r\n"),
          tail_("\r\n--XyZ\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\nyes\r\n--XyZ--\r\n"),
          fileBytes_(fileBytes),
          step_(step) {}
    // Returns the smallest of the space in buf, the step and what remains. Once pos_ reaches the
    // total this is 0, which tells the reader that the body has ended.
    Result<size_t> read(char* buf, size_t n) override {
        size_t total = head_.size() + fileBytes_ + tail_.size();
        size_t k = std::min({n, step_, total - pos_});
        for (size_t i = 0; i < k; ++i, ++pos_) buf[i] = at(pos_);
        return k;
    }
    // Near-boundaries throughout, none of them a real one.
    static char fileByte(size_t i) {
        static constexpr std::string_view kPattern = "\r\n--XyZa\r\n--Xy";
        // The pattern is 14 bytes long and wraps round, so a file's last bytes depend on its size
        // modulo 14.
        return kPattern[i % kPattern.size()];
    }

private:
    // Maps a position in the whole body to its byte: first head_, then fileBytes_ generated bytes,
    // then tail_.
    char at(size_t i) const {
        if (i < head_.size()) return head_[i];
        i -= head_.size();
        return i < fileBytes_ ? fileByte(i) : tail_[i - fileBytes_];
    }
    std::string head_, tail_;
    size_t fileBytes_;
    size_t step_;
    size_t pos_ = 0;
};

TEST(Multipart, LargeFilePartPassesThroughInBoundedPieces) {
    // Beyond the in-memory limit in large reads; many chunks in short ones.
    for (auto [bytes, step] : {std::pair<size_t, size_t>{(40 << 20) + 3, SIZE_MAX}, {(300 << 10) + 7, 512}}) {
        SCOPED_TRACE(step);
        // The odd sizes make the file end inside a near-boundary. 41943043 modulo 14 is 9, so the
        // first ends in "--XyZa\r" right before the real "\r\n--XyZ"; 307207 modulo 14 is 5, so
        // the second ends in "\r\n--X". The reader must give these bytes to the sink and still
        // find the boundary.
        LargeBody body(bytes, step);
        FormReader reader(kMultipart, "", body);
        auto part = reader.nextFile();
        ASSERT_TRUE(part);
        EXPECT_EQ(part->fileName, "big");
        size_t seen = 0, largest = 0;
        bool same = true;
        Error e = reader.readFile([&](std::string_view piece) {
            // Each byte is compared with the one generated for its offset in the file, where seen
            // counts the bytes of earlier pieces. Comparing stops at the first difference, but the
            // counting goes on.
            for (size_t i = 0; i < piece.size() && same; ++i) same = piece[i] == LargeBody::fileByte(seen + i);
            seen += piece.size();
            largest = std::max(largest, piece.size());
            return Error();
        });
        ASSERT_FALSE(e) << e.message();
        EXPECT_EQ(seen, bytes);
        EXPECT_TRUE(same);
        // No piece exceeds 1 MiB, so a 40 MiB file is never handed over as a whole.
        EXPECT_LE(largest, size_t{1} << 20);
        // finish() is called without another nextFile(), so it has to read the part "after" that
        // follows the file.
        Form form = reader.finish();
        ASSERT_FALSE(form.error()) << form.error().message();
        EXPECT_EQ(form.value("after"), "yes");
    }
}

TEST(Multipart, SinkFailureFailsTheForm) {
    StringReader body(
        "--XyZ\r\nContent-Disposition: form-data; name=v\r\n\r\nbefore\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=f; filename=a\r\n\r\nx\r\n--XyZ--\r\n");
    FormReader reader(kMultipart, "q=1", body);
    // On its way to the first file, nextFile() stores the values it passes, so "before" can be
    // read through form() while the body is still being processed.
    ASSERT_TRUE(reader.nextFile());
    EXPECT_EQ(reader.form().value("v"), "before");
    Error e = reader.readFile([](std::string_view) { return Error("disk full"); });
    EXPECT_EQ(e.message(), "disk full");
    // After the sink's error the reader offers no further file, and finish() reports that same
    // error and drops the value seen above.
    EXPECT_FALSE(reader.nextFile());
    Form form = reader.finish();
    EXPECT_EQ(form.error().message(), "disk full");
    EXPECT_EQ(form.value("v"), "");
    EXPECT_EQ(form.value("q"), "1");
}

}  // namespace
}  // namespace platform::form
