// The thread around a sampler machine: it alone touches the machine's state.
// Callers hand in a request through a one-slot mailbox and wait for the copy
// it answers, each no longer than its own context allows.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

template <class Machine>
class SamplerTask {
public:
    using Request = typename Machine::Request;
    using Reply = typename Machine::Reply;

    template <class... Args>
    explicit SamplerTask(Args&&... args) : machine_(std::forward<Args>(args)...) {
        auto [life, stop] = platform::withCancel(platform::Context::background());
        life_ = life;
        stopLife_ = stop;
        thread_ = std::thread([this] { loop(); });
    }
    // Stops the task: a pass under way ends early with its context.
    ~SamplerTask() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        stopLife_();
        taskWake_.notify_all();
        thread_.join();
    }
    SamplerTask(const SamplerTask&) = delete;
    SamplerTask& operator=(const SamplerTask&) = delete;

    // Waits while another request holds the slot, then for the answer; the
    // context's end cuts either wait short with its error.
    platform::Result<Reply> fetch(const platform::Context& ctx, Request request) {
        auto answer = std::make_shared<Answer>();
        {
            // Hooks first: one may run at once, and it takes the lock.
            auto hook = ctx.onCancel([this] {
                std::lock_guard wake(mu_);
                slotFree_.notify_all();
            });
            std::unique_lock lock(mu_);
            slotFree_.wait(lock, [&] { return !slot_ || ctx.done(); });
            if (ctx.done()) return platform::fail(ctx.err());
            slot_.emplace(Pending{std::move(request), answer});
        }
        taskWake_.notify_one();
        auto hook = ctx.onCancel([answer] {
            std::lock_guard wake(answer->mu);
            answer->ready.notify_all();
        });
        std::unique_lock lock(answer->mu);
        answer->ready.wait(lock, [&] { return answer->reply.has_value() || ctx.done(); });
        if (!answer->reply) return platform::fail(ctx.err());
        return std::move(*answer->reply);
    }

private:
    struct Answer {
        std::mutex mu;
        std::condition_variable ready;
        std::optional<Reply> reply;
    };
    struct Pending {
        Request request;
        std::shared_ptr<Answer> answer;
    };

    void loop() {
        std::unique_lock lock(mu_);
        while (!stopping_) {
            auto next = machine_.nextTick();
            if (!slot_) {
                if (next)
                    taskWake_.wait_until(lock, *next);
                else
                    taskWake_.wait(lock);
                if (stopping_) break;
            }
            if (slot_) {
                Pending pending = std::move(*slot_);
                slot_.reset();
                slotFree_.notify_one();
                lock.unlock();
                machine_.wake(life_);
                Reply reply = machine_.answer(pending.request);
                {
                    std::lock_guard done(pending.answer->mu);
                    pending.answer->reply.emplace(std::move(reply));
                }
                pending.answer->ready.notify_all();
                lock.lock();
            } else if (next && platform::SteadyClock::now() >= *next) {
                lock.unlock();
                machine_.tick(life_);
                lock.lock();
            }
        }
    }

    Machine machine_;
    platform::Context life_ = platform::Context::background();
    platform::CancelFunc stopLife_;
    std::mutex mu_;
    std::condition_variable taskWake_;
    std::condition_variable slotFree_;
    std::optional<Pending> slot_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace service
