/*
 * Turns the JSON bodies of the two archive requests into resolved paths and hands these to the
 * packers or the unpacker. Both handlers decode first, then choose by format or name suffix, and
 * pass the Error they end with through one function that makes the reply. An unreadable body or
 * unknown format gets status 400, a failed path or archive operation 500.
 */
#include "filemanager/archive_routes.h"

#include <string>
#include <vector>

#include "filemanager/archive_pack.h"
#include "filemanager/archive_unpack.h"
#include "filemanager/request_path.h"
#include "platform/json/decoder.h"

namespace filemanager {

struct CompressRequest {
    std::vector<std::string> Paths;
    std::string Target;
    std::string Format;
    std::string WorkDir;
};

struct DecompressRequest {
    std::string Archive;
    std::string Target;
};

// The result of both routes, a map on the wire: keys sorted.
struct ArchiveResult {
    std::string Error;
    bool Success = false;
};

}  // namespace filemanager

// The specialisations stand before the handlers because C++ requires them declared before the
// first use that would instantiate the template.
template <>
constexpr auto platform::json::fields<filemanager::CompressRequest>() {
    using T = filemanager::CompressRequest;
    return std::tuple{field("paths", &T::Paths), field("target", &T::Target), field("format", &T::Format),
                      field("workdir", &T::WorkDir)};
}
template <>
constexpr auto platform::json::fields<filemanager::DecompressRequest>() {
    using T = filemanager::DecompressRequest;
    return std::tuple{field("archive", &T::Archive), field("target", &T::Target)};
}
template <>
constexpr auto platform::json::fields<filemanager::ArchiveResult>() {
    using T = filemanager::ArchiveResult;
    return std::tuple{field("error", &T::Error, omitempty), field("success", &T::Success)};
}

namespace filemanager {
namespace {

using platform::Error;

// The first JSON value of the body; what follows it is not read.
template <class T>
bool decodeBody(platform::io::Reader& body, T& request) {
    platform::json::Decoder decoder(body);
    return !decoder.decode(request);
}

Reply result(const Error& err) {
    if (err) return jsonReply(ArchiveResult{err.message(), false}, 500);
    return jsonReply(ArchiveResult{{}, true});
}

}  // namespace

Reply handleCompress(const Options& opts, platform::io::Reader& body) {
    CompressRequest req;
    if (!decodeBody(body, req)) return Reply::error(400, "invalid json");
    auto archive = resolveRequestPath(opts.dir, {req.WorkDir, req.Target});
    std::vector<std::string> sources;
    Error err = archive ? Error() : archive.error();
    for (const std::string& path : req.Paths) {
        auto source = resolveRequestPath(opts.dir, {req.WorkDir, path});
        // Only the first failure is kept, the archive path's before any source's; the loop still
        // goes on.
        if (!source && !err) err = source.error();
        if (source) sources.push_back(std::move(*source));
    }
    // Tested before err is returned: a request with both a bad path and an unknown format gets
    // 400, not 500.
    if (req.Format != "zip" && req.Format != "tar.gz" && req.Format != "tar.xz")
        return Reply::error(400, "unsupported format");
    // Past this check archive holds a value, since its error would have been in err.
    if (err) return result(err);
    if (req.Format == "zip") return result(compressToZip(sources, *archive));
    return result(compressToTar(sources, *archive, req.Format == "tar.gz" ? TarCompression::gzip : TarCompression::xz));
}

Reply handleDecompress(const Options& opts, platform::io::Reader& body) {
    DecompressRequest req;
    if (!decodeBody(body, req)) return Reply::error(400, "invalid json");
    ArchiveKind kind;
    const std::string& name = req.Archive;
    // The match is case-sensitive and looks at the name alone: "a.tgz" is read as tarGz, "a.ZIP"
    // is refused with 400.
    if (name.ends_with(".zip")) {
        kind = ArchiveKind::zip;
    } else if (name.ends_with(".tar.gz") || name.ends_with(".tgz")) {
        kind = ArchiveKind::tarGz;
    } else if (name.ends_with(".tar.xz")) {
        kind = ArchiveKind::tarXz;
    } else {
        return Reply::error(400, "unsupported format");
    }
    // The archive name is taken relative to the target: "a" and "b.zip" give a/b.zip below
    // opts.dir, unpacked into a.
    auto archive = resolveRequestPath(opts.dir, {req.Target, req.Archive});
    auto destination = resolveRequestPath(opts.dir, {req.Target});
    if (!archive) return result(archive.error());
    if (!destination) return result(destination.error());
    return result(unpackArchive(kind, *archive, *destination));
}

}  // namespace filemanager
