/*
 * Starts threads and joins them outside the mutex, so a running task can itself call spawn without
 * a deadlock.
 */
#include "dhns/task_group.h"

namespace dhns {

TaskGroup::~TaskGroup() {
    // A task may start another while the group waits: wait for that one too.
    for (;;) {
        std::list<Task> all;
        {
            std::lock_guard lock(mu_);
            // Swapped out so the joins run unlocked: a joined task may be waiting for mu_ in
            // spawn.
            all.swap(tasks_);
        }
        if (all.empty()) return;
        for (auto& t : all) t.thread.join();
    }
}

void TaskGroup::spawn(std::function<void()> task) {
    std::list<Task> finished;
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mu_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            auto next = std::next(it);
            // A task calling spawn has its own flag still false, so it never joins itself.
            if (it->done->load()) finished.splice(finished.end(), tasks_, it);
            it = next;
        }
        tasks_.push_back(Task{std::thread([task = std::move(task), done] {
                                  task();
                                  done->store(true);
                              }),
                              done});
    }
    for (auto& t : finished) t.thread.join();
}

}  // namespace dhns
