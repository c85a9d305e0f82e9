// Work handed from the show's thread to an encoding thread, and on between
// encoding threads.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace intro::host {

// A full queue holds the pushing side back; closing it drops what is left
// and wakes both sides.
template <class Job>
class JobQueue {
public:
    explicit JobQueue(std::size_t capacity) : capacity_(capacity) {}

    // False once the queue is closed.
    bool push(Job job) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return closed_ || jobs_.size() < capacity_; });
        if (closed_) return false;
        jobs_.push_back(std::move(job));
        work_.notify_one();
        return true;
    }

    // Nothing once the queue is closed.
    std::optional<Job> pop() {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        if (closed_) return std::nullopt;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
        return job;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        jobs_.clear();
        work_.notify_all();
        room_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<Job> jobs_;
    std::size_t capacity_;
    bool closed_ = false;
};

}  // namespace intro::host
