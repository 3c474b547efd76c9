// Background URL downloads: each transfer runs on a task of its own and
// reports its state only through the download table.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "filemanager/download_table.h"
#include "platform/context.h"

namespace filemanager {

// One transfer, start to end: GET `url` (redirects followed, no time limit),
// and on a 200 the body into a free name for resolve(dir, filename) below
// `workDir`. Every outcome ends in the record stored under `filename`.
void runDownload(const platform::Context& ctx, DownloadTable& table, const std::string& workDir, const std::string& url,
                 const std::string& filename, const std::string& dir);

// Owns the table and the transfer tasks. Transfers cannot be cancelled by a
// request; going away ends the unfinished ones and waits for every task.
class Downloads {
public:
    explicit Downloads(std::string workDir);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Starts a transfer and returns at once; finished tasks are joined here.
    void start(std::string url, std::string filename, std::string dir);
    const DownloadTable& table() const { return table_; }

private:
    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::string workDir_;
    DownloadTable table_;
    platform::Context ctx_;
    platform::CancelFunc cancel_;
    std::mutex mu_;  // guards tasks_
    std::list<Task> tasks_;
};

}  // namespace filemanager
