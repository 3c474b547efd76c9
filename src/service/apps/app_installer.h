// App installations running in the background, each in a task owned here.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace service {

class AppInstaller {
public:
    AppInstaller() = default;
    // Waits for the installations under way: a package manager stopped half-way
    // leaves the system worse than a slow shutdown.
    ~AppInstaller();
    AppInstaller(const AppInstaller&) = delete;
    AppInstaller& operator=(const AppInstaller&) = delete;

    // Starts the store's installer for `name` (already checked) and returns at
    // once; the outcome is not looked at.
    void install(std::string name);
    // Installations started and not yet reaped (tests).
    size_t running();

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reap();

    std::mutex mu_;
    std::vector<Job> jobs_;
};

}  // namespace service
