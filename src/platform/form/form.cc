#include "platform/form/form.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>

#include "platform/form/media_type.h"
#include "platform/form/multipart.h"

namespace platform::form {
namespace {

constexpr size_t kMaxParts = 1000;

std::string tempDirOf(const Limits& limits) {
    if (!limits.tempDir.empty()) return limits.tempDir;
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

// An unnamed file: unlinked at once, so it is gone whenever its descriptor goes.
Result<UniqueFd> spoolFile(const Limits& limits) {
    std::string path = tempDirOf(limits) + "/form-XXXXXX";
    UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd) return fail("multipart: cannot spool file: " + errnoText(errno));
    ::unlink(path.c_str());
    return fd;
}

struct MultipartForm {
    Values values;
    std::map<std::string, std::vector<File>, std::less<>> files;
};

Result<MultipartForm> readMultipart(io::Reader& body, std::string_view boundary, const Limits& limits) {
    MultipartForm out;
    MultipartReader reader(body, boundary);
    size_t memoryLeft = limits.maxMemory;
    for (size_t parts = 0;; ++parts) {
        auto next = reader.nextPart();
        if (!next) return fail(next.error());
        if (!*next) return out;
        if (parts == kMaxParts) return fail("multipart: message too large");
        auto disposition = parseMediaType((*next)->get("content-disposition"));
        if (!disposition || disposition->type != "form-data") continue;
        std::string name = disposition->params["name"];
        if (name.empty()) continue;
        const std::string& fileName = disposition->params["filename"];
        if (fileName.empty()) {
            std::string value;
            Error e = reader.readContent([&](std::string_view piece) {
                if (piece.size() > memoryLeft) return Error("multipart: message too large");
                memoryLeft -= piece.size();
                value += piece;
                return Error();
            });
            if (e) return fail(e);
            out.values.add(std::move(name), std::move(value));
            continue;
        }
        auto fd = spoolFile(limits);
        if (!fd) return fail(fd.error());
        int64_t size = 0;
        Error e = reader.readContent([&](std::string_view piece) {
            size += static_cast<int64_t>(piece.size());
            return writeAll(fd->get(), piece);
        });
        if (e) return fail(e);
        out.files[name].emplace_back(fileName, (*next)->get("content-type"), std::move(*fd), size);
    }
}

// Reads the body up to `limit` + 1 bytes, to tell "exactly at the limit" from "over it".
Result<std::string> readUpTo(io::Reader& body, size_t limit) {
    std::string out;
    char buf[64 * 1024];
    while (out.size() <= limit) {
        auto n = body.read(buf, std::min(sizeof buf, limit + 1 - out.size()));
        if (!n) return fail(n.error());
        if (*n == 0) break;
        out.append(buf, *n);
    }
    return out;
}

}  // namespace

Form Form::fromQuery(std::string_view rawQuery) {
    Form form;
    form.error_ = parseQuery(rawQuery, form.query_);
    return form;
}

Form Form::parse(std::string_view contentType, std::string_view rawQuery, io::Reader& body, const Limits& limits) {
    Form form = fromQuery(rawQuery);
    auto setError = [&form](Error e) {
        if (!form.error_) form.error_ = std::move(e);
    };
    if (contentType.empty()) return form;
    auto media = parseMediaType(contentType);
    if (!media) {
        setError(media.error());
        return form;
    }
    if (media->type == "application/x-www-form-urlencoded") {
        auto text = readUpTo(body, limits.maxUrlEncoded);
        if (!text) {
            setError(text.error());
        } else if (text->size() > limits.maxUrlEncoded) {
            setError(Error("http: POST too large"));
        } else {
            Values values;
            setError(parseQuery(*text, values));
            form.body_ = std::move(values);
        }
    } else if (media->type == "multipart/form-data") {
        const std::string& boundary = media->params["boundary"];
        auto parsed = boundary.empty() ? fail("no multipart boundary param in Content-Type")
                                       : readMultipart(body, boundary, limits);
        if (!parsed) {
            setError(parsed.error());
        } else {
            form.body_ = std::move(parsed->values);
            form.files_ = std::move(parsed->files);
        }
    }
    return form;
}

std::string Form::value(std::string_view key) const {
    const auto& fromBody = body_.all(key);
    return fromBody.empty() ? query_.get(key) : fromBody.front();
}

std::vector<std::string> Form::values(std::string_view key) const {
    auto out = body_.all(key);
    const auto& fromQuery = query_.all(key);
    out.insert(out.end(), fromQuery.begin(), fromQuery.end());
    return out;
}

const File* Form::file(std::string_view key) const {
    auto it = files_.find(key);
    return it == files_.end() || it->second.empty() ? nullptr : &it->second.front();
}

}  // namespace platform::form
