/*
 * Fetches URLs into files on background threads. start() spawns a thread that runs runDownload,
 * whose head callback checks the status and claims the file and whose body callback appends to it,
 * both changing one shared record in the table as they go. Each thread raises a flag as its last
 * act; a later start() joins the flagged ones, and the destructor cancels and joins the rest.
 */
#include "filemanager/url_download.h"

#include <charconv>

#include "filemanager/file_system.h"
#include "filemanager/free_name.h"
#include "filemanager/request_path.h"
#include "platform/http/status.h"

namespace filemanager {
namespace {

using platform::Error;
using platform::net::Response;

// "404 Not Found": the code and the server's reason, or the usual text when it sent none.
std::string statusLine(const Response& head) {
    std::string reason = head.reason.empty() ? platform::http::statusText(head.status) : head.reason;
    return reason.empty() ? std::to_string(head.status) : fmt::format("{} {}", head.status, reason);
}

// The body length the server declared, or -1: none, not a number, or a chunked body.
int64_t declaredLength(const Response& head) {
    // A transfer encoding overrides any Content-Length, which then would not count the body's
    // bytes.
    if (!head.header("Transfer-Encoding").empty()) return -1;
    std::string text = head.header("Content-Length");
    int64_t n = -1;
    // The whole text must be one number: "1024" gives 1024, while "", "12x", "-5" and a value
    // beyond 64 bits all give -1.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n >= 0 ? n : -1;
}

}  // namespace

void runDownload(const platform::Context& ctx, const platform::net::Client& client, DownloadTable& table,
                 const std::string& workDir, const std::string& url, const std::string& filename,
                 const std::string& dir) {
    // Stored before the request is sent, so the table shows the transfer even if the connection
    // fails.
    auto record = std::make_shared<DownloadProgress>(DownloadProgress{url, filename, 0, 0, false, {}});
    table.put(filename, record);

    // Shared by the two callbacks: the head fills them in, and each body piece relies on the open
    // file.
    platform::UniqueFd file;
    std::string path;
    platform::net::BodySink sink;
    sink.onHead = [&](const Response& head) -> Error {
        if (head.status != 200) return platform::errorf("http error: {}", statusLine(head));
        table.change(record, [total = declaredLength(head)](DownloadProgress& p) { p.Total = total; });
        // Only the folder is made; the name is claimed inside it as a request path of
        // its own, so "sub/x.bin" needs sub/ to exist and ".." cannot climb out.
        auto targetDir = resolveRequestPath(workDir, {dir});
        if (!targetDir) return targetDir.error();
        if (Error e = mkdirAll(*targetDir, 0755)) return e;
        auto claimed = claimFreeName(*targetDir, filename);
        // A failed claim also carries the name it tried, so the record shows that name beside the
        // error. The record stays stored under the requested `filename`.
        std::string name = claimed ? claimed->name : claimed.error().name;
        table.change(record, [&](DownloadProgress& p) { p.Filename = name; });
        if (!claimed) return claimed.error().error;
        file = std::move(claimed->fd);
        path = *resolveRequestPath(*targetDir, {name});
        return {};
    };
    sink.onBody = [&](std::string_view piece) -> Error {
        if (Error e = platform::writeAll(file.get(), piece)) return platform::errorf("write {}: {}", path, e.message());
        table.change(
            record, [n = static_cast<int64_t>(piece.size())](DownloadProgress& p) { p.Current += n; }, true);
        return {};
    };

    platform::net::Request req{"GET", url};
    req.sink = &sink;
    auto reply = client.send(ctx, req);
    // Closed before Done is set, so whoever sees Done finds the descriptor already released.
    file.reset();
    // Errors returned by the callbacks and those of the transfer itself are both meant to arrive
    // here through `reply`.
    std::string error = reply ? std::string() : reply.error().message();
    table.change(
        record,
        [&](DownloadProgress& p) {
            p.Done = true;
            p.Error = error;
        },
        true);
}

Downloads::Downloads(std::string workDir) : workDir_(std::move(workDir)), ctx_(platform::Context::background()) {
    std::tie(ctx_, cancel_) = platform::withCancel(ctx_);
}

// Cancelling comes first, or the joins would wait for whole transfers. The threads use the client,
// table and context held here, so they must end before those members are destroyed.
Downloads::~Downloads() {
    cancel_();
    std::list<Task> tasks;
    {
        std::lock_guard lock(mu_);
        tasks.swap(tasks_);
    }
    for (Task& t : tasks) t.thread.join();
}

void Downloads::start(std::string url, std::string filename, std::string dir) {
    std::list<Task> finished;
    // Held by both the thread and its Task, so it outlives whichever lets go first.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, flag, url = std::move(url), filename = std::move(filename), dir = std::move(dir)] {
        runDownload(ctx_, client_, table_, workDir_, url, filename, dir);
        flag->store(true);
    });
    {
        std::lock_guard lock(mu_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            // Taken before the splice, which moves the node into `finished`; stepping on from `it`
            // afterwards would walk the wrong list.
            auto next = std::next(it);
            if (it->finished->load()) finished.splice(finished.end(), tasks_, it);
            it = next;
        }
        tasks_.push_back(Task{std::move(thread), std::move(flag)});
    }
    // Joined outside the lock; these threads have already set their flag, so the wait is short.
    for (Task& t : finished) t.thread.join();
}

}  // namespace filemanager
