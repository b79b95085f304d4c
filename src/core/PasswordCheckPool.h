#pragma once
// The threads that check passwords, so that no service lane waits for
// scrypt (70-80 ms and about 16 MiB per check). A lane hands a login's
// checks here and takes the next request at once; the job hands the login
// back to the lanes when it is done.
//
// Only a running check holds scrypt's memory; a waiting one holds the
// account's rows and the password, and each connection has at most one
// login at a time. The queue is bounded all the same: a login that finds it
// full is not queued (the caller refuses it unchecked), so memory stays
// bounded by the running checks and the waiting ones whatever the clients
// send.
//
// Thread contract: Submit from any thread; the jobs run on the pool's
// threads; Stop (and the destructor) on the thread that owns the pool.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "mox/LogThrottle.h"
#include "mox/ThreadAnnotations.h"

namespace core {

class PasswordCheckPool {
public:
    // Checks waiting at most, beside the running ones: well above the
    // logins of a whole site at once, and a wait of about half a minute
    // with two threads.
    static constexpr std::size_t kQueueBound = 1024;

    enum class Taken {
        Yes,      // the job will run on a pool thread
        Full,     // the queue holds its bound: the job will not run
        Stopped,  // the pool has stopped: the job will not run
    };

    // threads: below 1 taken as 1.
    explicit PasswordCheckPool(int threads, std::size_t queueBound = kQueueBound);
    ~PasswordCheckPool();
    PasswordCheckPool(const PasswordCheckPool&) = delete;
    PasswordCheckPool& operator=(const PasswordCheckPool&) = delete;

    // A refusal for a full queue is logged here, once a second with a
    // count.
    Taken Submit(std::function<void()> job) EXCLUDES(lock_);

    // From now on Submit answers Stopped; the jobs still waiting are
    // dropped without running, the running ones finish. Returns once every
    // thread has ended, with the number dropped; 0 after the first call.
    std::size_t Stop() EXCLUDES(lock_);

    int threads() const { return static_cast<int>(threads_.size()); }
    // Jobs waiting and running now, for the status and for tests.
    std::size_t waiting() const EXCLUDES(lock_);
    std::size_t running() const EXCLUDES(lock_);

private:
    void run() EXCLUDES(lock_);

    const std::size_t queueBound_;
    std::vector<std::thread> threads_;
    mutable mox::Mutex lock_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> jobs_ GUARDED_BY(lock_);
    std::size_t running_ GUARDED_BY(lock_) = 0;
    bool stopped_ GUARDED_BY(lock_) = false;
    mox::LogThrottle fullLines_ GUARDED_BY(lock_);
};

}  // namespace core
