// The state of every background URL download since the program started, by
// file name. One lock guards the table and every field of every record in it,
// held only for a lookup or a change of fields, never across I/O.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/json/record.h"

namespace filemanager {

struct DownloadProgress {
    std::string URL;
    std::string Filename;  // the requested name until the free name is chosen
    int64_t Total = 0;     // 0 before the reply head, then its length or -1 when undeclared
    int64_t Current = 0;   // bytes written so far
    bool Done = false;
    std::string Error;  // empty on success and while running
};

class DownloadTable {
public:
    using Record = std::shared_ptr<DownloadProgress>;

    // Stores `record` under `name`, replacing whatever record stood there.
    void put(const std::string& name, const Record& record);
    // A copy of the record under `name`, taken under the lock.
    std::optional<DownloadProgress> find(const std::string& name) const;

    // Changes the record's fields under the lock; with `store`, then also
    // stores it under its (current) Filename, so one record can stand under
    // both the requested name and the name written.
    template <class Change>
    void change(const Record& record, Change&& apply, bool store = false) {
        std::lock_guard lock(mu_);
        apply(*record);
        if (store) records_[record->Filename] = record;
    }

private:
    mutable std::mutex mu_;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace filemanager

template <>
constexpr auto platform::json::fields<filemanager::DownloadProgress>() {
    using T = filemanager::DownloadProgress;
    return std::tuple{field("url", &T::URL),     field("filename", &T::Filename),
                      field("total", &T::Total), field("current", &T::Current),
                      field("done", &T::Done),   field("error", &T::Error, omitempty)};
}
