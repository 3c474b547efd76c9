/*
 * Turns form fields into calls on Downloads: one handler starts a transfer, the other looks up its
 * record in the table by the file name the client sends.
 */
#include "filemanager/download_routes.h"

namespace filemanager {

// The start reply, a map on the wire: keys sorted.
struct DownloadStarted {
    std::string Filename;
    bool Success = false;
};

}  // namespace filemanager

template <>
constexpr auto platform::json::fields<filemanager::DownloadStarted>() {
    using T = filemanager::DownloadStarted;
    return std::tuple{field("filename", &T::Filename), field("success", &T::Success)};
}

namespace filemanager {

Reply handleDownloadUrl(Downloads& downloads, const platform::form::Form& form) {
    std::string url = form.value("url");
    std::string filename = form.value("filename");
    if (url.empty() || filename.empty()) return Reply::error(400, "missing url or filename");
    downloads.start(url, filename, form.value("dir"));
    // Success here means started, not finished; the outcome shows up later in the progress record.
    return jsonReply(DownloadStarted{filename, true});
}

Reply handleDownloadProgress(const Downloads& downloads, const platform::form::Form& form) {
    std::string filename = form.queryValue("filename");
    if (filename.empty()) return Reply::error(400, "missing filename");
    // The lookup yields a copy, so the reply is encoded without holding the table's lock.
    auto record = downloads.table().find(filename);
    if (!record) return Reply::error(404, "not found");
    return jsonReply(*record);
}

}  // namespace filemanager
