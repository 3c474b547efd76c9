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
#include "platform/net/http_client.h"

namespace filemanager {

// One transfer, start to end: GET `url` with `client`, and on a 200 the body
// into a free name for `filename` in resolve(dir) below `workDir`. Every
// outcome ends in the record stored under `filename`.
void runDownload(const platform::Context& ctx, const platform::net::Client& client, DownloadTable& table,
                 const std::string& workDir, const std::string& url, const std::string& filename,
                 const std::string& dir);

// Owns the table and the transfer tasks. Transfers cannot be cancelled by a
// request; going away ends the unfinished ones and waits for every task. The
// proxies come from the environment as it is when this is made.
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
    // No time limit; redirects as a browser follows them.
    const platform::net::Client client_{platform::net::ClientOptions{.maxRedirects = 10}};
    DownloadTable table_;
    platform::Context ctx_;
    platform::CancelFunc cancel_;
    std::mutex mu_;  // guards tasks_
    std::list<Task> tasks_;
};

}  // namespace filemanager
