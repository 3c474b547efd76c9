// The upload route: the file part goes from the request body straight into
// the temporary file beside its target, which takes the target's place only
// once the whole body has been read and found sound.
#include <variant>

#include "filemanager/file_system.h"
#include "filemanager/reply_bodies.h"
#include "filemanager/request_path.h"
#include "filemanager/routes.h"
#include "platform/atomic_file.h"

namespace filemanager {
namespace {

using platform::Error;
using platform::form::FilePart;
using platform::form::FormReader;

// Where a file part goes: resolve(dir, its name's last element), with the
// folder made; or the reply that refuses it.
std::variant<std::string, Reply> placeUpload(const Options& opts, const std::string& dir, const FilePart& part) {
    auto dirPath = resolveRequestPath(opts.dir, {dir});
    if (!dirPath || mkdirAll(*dirPath, 0755)) return Reply::error(500, "Failed to create dir");
    auto target = resolveEntryPath(opts.dir, {dir, baseName(part.fileName)});
    if (!target) return Reply::error(500, "Failed to save file");
    return *target;
}

platform::AtomicWriteOptions uploadOptions() {
    platform::AtomicWriteOptions options;
    options.newMode = 0666;  // less the umask, as for any new file
    // As for copies: the rename alone keeps the old file on any failure, and a
    // sync would make the client wait for the whole file to reach the disk.
    options.sync = false;
    return options;
}

// One upload, from the file part on.
class Upload {
public:
    Upload(const Options& opts, FormReader& reader, FilePart part)
        : opts_(opts), reader_(reader), part_(std::move(part)), settled_(reader.form().inBody("dir")) {}

    Reply run() {
        auto placed = placeUpload(opts_, reader_.form().value("dir"), part_);
        Error err;
        if (auto* target = std::get_if<std::string>(&placed)) {
            // A new file whole or nothing: a failure (a full disk, a body cut short)
            // keeps the old file as it was and leaves no temporary file.
            err = platform::writeFileAtomicTo(
                *target, [&](platform::TempFile& temp) { return fill(temp, *target); }, uploadOptions());
        }
        // A target refused before its content was read: the rest of the body still
        // tells a broken form from this failure.
        if (!form_) form_ = reader_.finish();
        if (form_->error()) return Reply::error(400, "No file");
        if (moved_) return std::move(*moved_);
        if (auto* refused = std::get_if<Reply>(&placed)) {
            if (settled_) return *refused;
            // Refused where the values before the file pointed; the whole form may point elsewhere.
            auto final = placeUpload(opts_, form_->value("dir"), part_);
            return std::holds_alternative<Reply>(final) ? std::get<Reply>(final)
                                                        : Reply::error(500, "Failed to save file");
        }
        if (err) return Reply::error(500, "Failed to save file");
        return jsonReply(SizeBody{written_, true});
    }

private:
    // The file part into `temp`, then the rest of the form; only a sound form
    // with every byte written lets the temporary file take the target's place.
    Error fill(platform::TempFile& temp, const std::string& target) {
        Error writeError;
        (void)reader_.readFile([&](std::string_view piece) {
            // After a failed write the body is still read to its end, so the reply
            // tells a full disk from a broken form and reaches the client.
            if (!writeError) writeError = temp.write(piece);
            if (!writeError) written_ += static_cast<int64_t>(piece.size());
            return Error();
        });
        form_ = reader_.finish();  // a failed body fails the form
        if (form_->error()) return form_->error();
        if (writeError) return writeError;
        if (settled_) return {};
        // The folder came after the file (the page sends it first): when it names
        // another place, the file is copied there once, and this one goes.
        auto placed = placeUpload(opts_, form_->value("dir"), part_);
        auto* final = std::get_if<std::string>(&placed);
        if (final && *final == target) return {};
        moved_ = final ? copyTo(*final, temp) : std::get<Reply>(placed);
        return Error("the upload's folder came after its file");
    }

    Reply copyTo(const std::string& target, const platform::TempFile& content) {
        Error err = platform::writeFileAtomic(
            target,
            [&](platform::io::Writer& out) -> Error {
                platform::FdReader in(content.fd());
                auto n = copyInto(in, out);
                return n ? Error() : n.error();
            },
            uploadOptions());
        return err ? Reply::error(500, "Failed to save file") : jsonReply(SizeBody{written_, true});
    }

    const Options& opts_;
    FormReader& reader_;
    const FilePart part_;
    const bool settled_;  // the body named the folder before the file
    int64_t written_ = 0;
    std::optional<platform::form::Form> form_;
    std::optional<Reply> moved_;
};

}  // namespace

Reply handleUpload(const Options& opts, std::string_view contentType, std::string_view rawQuery,
                   platform::io::Reader& body) {
    platform::form::Limits limits;
    limits.maxMemory = 256 << 20;
    FormReader reader(contentType, rawQuery, body, limits);
    // Only the first part of "file" counts; any other file part is skipped unread.
    std::optional<FilePart> part;
    while ((part = reader.nextFile()) && part->name != "file") {
    }
    if (!part) return Reply::error(400, "No file");
    return Upload(opts, reader, std::move(*part)).run();
}

}  // namespace filemanager
