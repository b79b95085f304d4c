#pragma once
// The queue before the service lanes. The network thread appends requests
// (and the losses of connections) in arrival order; each lane takes the
// oldest entry whose connection no other lane is running, runs it and says
// it is done with that connection. So one connection's requests run one at
// a time and in order (its replies leave in request order), while the
// requests of different connections run side by side; with one lane the
// entries run exactly in arrival order.
//
// Nothing that was read is dropped: while the queue holds its bound of
// requests the network thread reads no further (WaitForRoom), and the lane
// that makes room again calls the room hook, which wakes it.
//
// Thread contract: Push and WaitForRoom on the network thread; Pop and Done
// on the lanes; the rest from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "mox/ThreadAnnotations.h"
#include "net/QueueEntry.h"

class ReceiveQueue {
public:
    // bound: requests queued at most (losses are not counted); below 1 it
    // is taken as 1.
    explicit ReceiveQueue(int32_t bound);

    // Called on a lane, without the queue's lock, when a Pop made room
    // after WaitForRoom had found none. Set it before the queue is used.
    void SetRoomHook(std::function<void()> hook) { roomHook_ = std::move(hook); }

    // Network thread. True when one more request fits now; otherwise the
    // room hook will be called once a lane has taken one. Only this thread
    // appends, so a true answer holds until its Push.
    bool WaitForRoom() EXCLUDES(lock_);
    // Network thread. Appends whatever the count (the caller asked for
    // room first; a loss never waits).
    void Push(ReceivedEntry entry) EXCLUDES(lock_);

    // A lane. The oldest entry whose connection is not being run, marked as
    // running, or an empty entry after wait (or at once once stopped).
    ReceivedEntry Pop(std::chrono::milliseconds wait) EXCLUDES(lock_);
    // A lane, once for every entry Pop gave it, after its reply was queued:
    // the connection's next entry may run.
    void Done(const ConnectionPtr& connection) EXCLUDES(lock_);

    // Wakes every waiting Pop; from now on Pop returns at once.
    void Stop() EXCLUDES(lock_);
    // Releases every entry, unanswered (at shutdown).
    void Clear() EXCLUDES(lock_);

    int32_t bound() const { return bound_; }
    // Requests queued and not yet taken by a lane; safe from any thread.
    std::size_t size() const { return count_.load(std::memory_order_relaxed); }

private:
    bool runningLocked(const ClientConnection* connection) const REQUIRES(lock_);
    void recount() REQUIRES(lock_);

    const int32_t bound_;
    std::function<void()> roomHook_;
    mutable mox::Mutex lock_;
    std::condition_variable_any ready_;
    std::deque<ReceivedEntry> entries_ GUARDED_BY(lock_);
    // The connections a lane is running now: one per lane at most.
    std::vector<const ClientConnection*> running_ GUARDED_BY(lock_);
    std::size_t requests_ GUARDED_BY(lock_) = 0;  // entries_ without the losses
    bool roomWanted_ GUARDED_BY(lock_) = false;
    bool stopped_ GUARDED_BY(lock_) = false;
    std::atomic<std::size_t> count_{0};  // requests_, for readers without the lock
};
