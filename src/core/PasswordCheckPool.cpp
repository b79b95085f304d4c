#include "core/PasswordCheckPool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "mox/Log.h"

namespace core {

PasswordCheckPool::PasswordCheckPool(int threads, std::size_t queueBound)
    : queueBound_(queueBound) {
    const int count = std::max(threads, 1);
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
}

PasswordCheckPool::~PasswordCheckPool() {
    Stop();
}

PasswordCheckPool::Taken PasswordCheckPool::Submit(std::function<void()> job) {
    {
        mox::MutexLock lock(lock_);
        if (stopped_)
            return Taken::Stopped;
        if (jobs_.size() >= queueBound_) {
            uint64_t heldBack = 0;
            if (fullLines_.admit(mox::LogThrottle::kNoSubject, "password checks queue full",
                                 heldBack))
                mox::Log::warning(
                    "password checks: %zu waiting, as many as may wait; a login is refused "
                    "unchecked%s",
                    jobs_.size(), mox::LogThrottle::HeldBackSuffix(heldBack).c_str());
            return Taken::Full;
        }
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return Taken::Yes;
}

std::size_t PasswordCheckPool::Stop() {
    std::deque<std::function<void()>> dropped;
    {
        mox::MutexLock lock(lock_);
        stopped_ = true;
        dropped.swap(jobs_);
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
    return dropped.size();
}

std::size_t PasswordCheckPool::waiting() const {
    mox::MutexLock lock(lock_);
    return jobs_.size();
}

std::size_t PasswordCheckPool::running() const {
    mox::MutexLock lock(lock_);
    return running_;
}

void PasswordCheckPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            mox::MutexLock lock(lock_);
            while (!stopped_ && jobs_.empty()) ready_.wait(lock_);
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        try {
            job();
        } catch (const std::exception& e) {
            // The jobs catch their own; the thread must not end for one.
            mox::Log::error("password check job ended early: %s", e.what());
            mox::Log::whistle(false);
        }
        mox::MutexLock lock(lock_);
        --running_;
    }
}

}  // namespace core
