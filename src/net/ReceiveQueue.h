#pragma once
// The queue before the service lanes. The network thread appends requests
// (and the losses of connections); each connection's entries wait in a line
// of their own, and the lanes take from the connections in turn: the first
// connection in the ring that no other lane is running gives its oldest
// entry and goes to the back of the ring once its lane is done. So one
// connection's requests run one at a time and in order (its replies leave in
// request order), the requests of different connections run side by side,
// and no connection waits behind another's backlog, however long. With one
// lane the connections take turns one request at a time.
//
// Nothing that was read is dropped: while the queue holds its bound of
// requests the network thread reads no further (WaitForRoom), and the lane
// that makes room again calls the room hook, which wakes it. Requests of
// connections without a login hold at most a quarter of the bound between
// them, so that clients that never log in cannot fill it.
//
// A connection whose client does not read its replies is held: the lanes
// take none of its entries (and its requests stop counting against the
// bound, so that it cannot fill the queue before the others) until it is
// released, so its unsent replies cannot grow past what was running.
//
// A lane may let go of a request mid-way (a login waiting for its password
// check): its connection stays running, so nothing else of it is taken,
// until Resume hands the request back; a lane then takes it before anything
// else, and calls Done once it is finished.
//
// Thread contract: Push, WaitForRoom, Hold and Release on the network
// thread; Pop and Done on the lanes; the rest from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "mox/ThreadAnnotations.h"
#include "net/QueueEntry.h"

namespace net {

class ReceiveQueue {
public:
    // bound: requests queued at most (losses are not counted); below 1 it
    // is taken as 1.
    explicit ReceiveQueue(int32_t bound);

    // Called on a lane, without the queue's lock, when a Pop made room
    // after WaitForRoom had found none. Set it before the queue is used.
    void SetRoomHook(std::function<void()> hook) { roomHook_ = std::move(hook); }

    // Network thread. True when one more request of a connection with (or
    // without) a login fits now; otherwise the room hook will be called once
    // a lane has taken one. Only this thread appends, so a true answer holds
    // until its Push.
    bool WaitForRoom(bool loggedIn) EXCLUDES(lock_);
    // Network thread. Appends whatever the count (the caller asked for
    // room first; a loss never waits). A request counts as one without a
    // login when its connection has none at this moment.
    void Push(ReceivedEntry entry) EXCLUDES(lock_);

    // A lane. The oldest entry of the next connection in turn that is not
    // being run, marked as running, or an empty entry after wait (or at once
    // once stopped).
    ReceivedEntry Pop(std::chrono::milliseconds wait) EXCLUDES(lock_);
    // A lane, once for every request it finished, after its reply was
    // queued: the connection's next entry may run.
    void Done(const ConnectionPtr& connection) EXCLUDES(lock_);
    // Any thread: hands back a request a lane let go of (entry.rest set);
    // its connection is still running. Taken by the next Pop, even after
    // Stop, since it was begun.
    void Resume(ReceivedEntry entry) EXCLUDES(lock_);

    // Network thread. The lanes take no entry of the connection until
    // Release; a request of it that runs goes on. Its requests no longer
    // count against the bound meanwhile (its own limit of requests in
    // flight bounds them).
    void Hold(const ClientConnection* connection) EXCLUDES(lock_);
    // Network thread. Its entries count and are taken again, in turn.
    void Release(const ClientConnection* connection) EXCLUDES(lock_);

    // Wakes every waiting Pop; from now on Pop gives only the requests
    // handed back, and waits for one at most once.
    void Stop() EXCLUDES(lock_);
    // Releases every entry, unanswered (at shutdown).
    void Clear() EXCLUDES(lock_);

    int32_t bound() const { return bound_; }
    // Requests that connections without a login may have queued together.
    std::size_t boundBeforeLogin() const { return boundBeforeLogin_; }
    // Requests queued and not yet taken by a lane; safe from any thread.
    std::size_t size() const { return count_.load(std::memory_order_relaxed); }

private:
    struct Waiting {
        ReceivedEntry entry;
        bool beforeLogin = false;  // counted against boundBeforeLogin_
    };
    // One connection's entries; it lives while it has some or is running.
    struct Line {
        std::deque<Waiting> entries;
        bool running = false;
    };
    using Key = const ClientConnection*;

    void released(const Waiting& waiting) REQUIRES(lock_);
    // Counts the requests of a line against the bound, or stops counting them.
    void recount(const Line& line, bool counted) REQUIRES(lock_);
    // The room hook is due: room was wanted and there is some now.
    bool roomDue() REQUIRES(lock_);

    const int32_t bound_;
    const std::size_t boundBeforeLogin_;
    std::function<void()> roomHook_;
    mutable mox::Mutex lock_;
    std::condition_variable_any ready_;
    std::unordered_map<Key, Line> lines_ GUARDED_BY(lock_);
    // The connections with entries that no lane is running, in turn order.
    std::deque<Key> turn_ GUARDED_BY(lock_);
    // Held connections: not in turn_, their requests not in requests_.
    std::unordered_set<Key> held_ GUARDED_BY(lock_);
    // Requests handed back, taken before any other.
    std::deque<ReceivedEntry> resumed_ GUARDED_BY(lock_);
    std::size_t requests_ GUARDED_BY(lock_) = 0;  // queued entries without the losses
    std::size_t requestsBeforeLogin_ GUARDED_BY(lock_) = 0;
    bool roomWanted_ GUARDED_BY(lock_) = false;
    bool stopped_ GUARDED_BY(lock_) = false;
    std::atomic<std::size_t> count_{0};  // requests_, for readers without the lock
};

}  // namespace net
