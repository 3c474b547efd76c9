/*
 * Runs each installation on its own thread and keeps the handles in a list guarded by mu_.
 * Finished threads are joined by reap, which install and running call with the lock held.
 */
#include "service/apps/app_installer.h"

#include <algorithm>

#include "platform/exec/exec.h"

namespace service {

AppInstaller::~AppInstaller() {
    std::lock_guard lock(mu_);
    // Joining under the lock cannot deadlock, since the workers never take mu_.
    for (auto& job : jobs_) job.thread.join();
}

void AppInstaller::reap() {
    // Moves unfinished jobs to the front; the rest have set their flag, so joining them hardly
    // waits.
    auto finished = std::partition(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.done->load(); });
    for (auto it = finished; it != jobs_.end(); ++it) it->thread.join();
    jobs_.erase(finished, jobs_.end());
}

void AppInstaller::install(std::string name) {
    std::lock_guard lock(mu_);
    reap();
    auto done = std::make_shared<std::atomic<bool>>(false);
    jobs_.push_back(Job{std::thread([name = std::move(name), done] {
                            // Started directly: the name is one argument whatever it holds.
                            auto cmd = platform::exec::Command::args({"orvane-opkg", "install", name});
                            cmd.mergeOutput = true;
                            // The background context keeps the installation from ending with the
                            // request that began it.
                            platform::exec::run(platform::Context::background(), cmd);
                            done->store(true);
                        }),
                        done});
}

size_t AppInstaller::running() {
    std::lock_guard lock(mu_);
    reap();
    return jobs_.size();
}

}  // namespace service
