/*
 * Stores shared records by name under one lock.
 */
#include "filemanager/download_table.h"

namespace filemanager {

void DownloadTable::put(const std::string& name, const Record& record) {
    std::lock_guard lock(mu_);
    records_[name] = record;
}

std::optional<DownloadProgress> DownloadTable::find(const std::string& name) const {
    std::lock_guard lock(mu_);
    auto it = records_.find(name);
    if (it == records_.end()) return std::nullopt;
    // Copied before the lock is released, so no change can interleave.
    return *it->second;
}

}  // namespace filemanager
