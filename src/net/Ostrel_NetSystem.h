#pragma once
// The network system: runs the listening socket and every connection on its
// own thread, and owns the two queues through which that thread and the
// service lanes meet. Requests go in through the receive queue (bounded by
// Database/MaxOfRecvCmdQueue: while it is full no connection is read, so
// nothing read is ever dropped), replies come back through the reply queue
// (unbounded). Each queue has its own lock, held only for the list
// operation itself; the network thread never waits for a lane.
//
// Run it on a mox::Thread: load() (init: listen), the loop, unload() (exit:
// close the listening socket and every connection; queued entries are
// released unanswered).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mox/LogThrottle.h"
#include "mox/System.h"
#include "net/ConnectionLimits.h"
#include "net/NetStats.h"
#include "net/QueueEntry.h"
#include "net/ReceiveQueue.h"
#include "protocol/Frame.h"

namespace asio {
class io_context;
}
namespace net {

class Ostrel_ServerSocket;

class Ostrel_NetSystem : public mox::System {
public:
    // A connection whose replies not yet sent pass its share of the buffer
    // budget (this part of it, at least kMinReplyShareBytes; no more than
    // kMinReplyShareBytes while less than a quarter of the budget is free) is
    // not served until its client has read them.
    static constexpr std::size_t kReplySharesOfBudget = 64;
    static constexpr std::size_t kMinReplyShareBytes = 64u * 1024u;
    // Pause of the loop between two passes; the thread waits inside the
    // network layer meanwhile, so events are handled as they come.
    static constexpr uint32_t kYieldMilliseconds = 50;

    // The host fills address, port, the receive bound and the limits that
    // are settings.
    struct Options {
        std::string address;       // Korvane Server/IP, resolved
        uint16_t port = 0;         // Korvane Server/Port; 0: any free port
        int32_t receiveBound = 0;  // Database/MaxOfRecvCmdQueue
        ConnectionLimits limits;
        uint32_t yieldMilliseconds = kYieldMilliseconds;
    };

    explicit Ostrel_NetSystem(Options options);
    ~Ostrel_NetSystem() override;

    // Network thread. True when the receive queue has room for one more
    // request of a connection with (or without) a login now; otherwise the
    // server socket is told (ReceiveRoomFreed) once a lane has made room.
    bool ReceiveRoom(bool loggedIn) { return receiveQueue_.WaitForRoom(loggedIn); }
    // Network thread. Queues the request; the caller asked ReceiveRoom
    // first. The connection then counts it as in flight until its reply
    // entry comes back.
    void PushReceived(const ConnectionPtr& connection,
                      mox::SharedPtr<protocol::CCmdKorvaneRequest> request);
    // A lane: the receive queue itself (Pop, Done).
    ReceiveQueue& receiveQueue() { return receiveQueue_; }
    // Bytes a queued request counts against ConnectionLimits::maxBufferedBytes.
    static std::size_t RequestBytes(const protocol::CCmdKorvaneRequest& request);
    // Any lane, once for every request a lane took: the reply (if any) and
    // the request's bytes in one entry. Wakes the network thread, which
    // sends it at once.
    void PushReply(ReplyEntry entry);
    // Network thread. The oldest entry, or an empty one.
    ReplyEntry PopReply();

    // Any thread, at a stop: the listening socket closes and no connection
    // is read any more; replies still go out. Returns once the network
    // thread has done it (or after a second, when it is not running).
    void StopTaking();
    // How long the replies queued at a stop may take to be written before
    // the connections close.
    static constexpr auto kStopFlushTime = std::chrono::milliseconds(1000);

    // Safe from any thread. The port listened on; 0 until listening works
    // (it may not at first: the listening socket is tried again until it
    // opens) and after exit.
    uint16_t listeningPort() const { return listeningPort_.load(); }
    // Network thread: the listening socket opened on port.
    void ListeningOn(uint16_t port) { listeningPort_.store(port); }
    int32_t receiveBound() const { return receiveQueue_.bound(); }
    // Safe from any thread.
    std::size_t receiveCount() const { return receiveQueue_.size(); }
    // Safe from any thread: the counters of connections, drops and replies.
    const NetStats& stats() const { return stats_; }
    NetStats& stats() { return stats_; }

    // Network thread: called by the server socket for a lost connection, once
    // it is closed. Queues the loss behind the connection's requests, whatever
    // the count: a loss never waits.
    void ConnectionLost(const ConnectionPtr& connection);

    // Network thread: a warning that one connection (subject: its number, 0
    // for none) can repeat at the rate it sends. Written once a second per
    // subject and kind; the counts of those held back are told when the
    // second is over (mox::LogThrottle).
    void WarnRepeated(uint32_t subject, std::string_view kind, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));

protected:
    bool init() override;
    void exit() override;
    void onTick(uint32_t elapsedMilliseconds) override;

private:
    // Network thread: sends every queued reply whose connection is still open
    // and drops the others silently.
    void DrainReplies();
    void assertInNetworkThread(const char* what) const { assertInSystemThread(what); }

    Options options_;
    std::unique_ptr<asio::io_context> io_;
    std::shared_ptr<void> keepRunning_;  // work guard: the loop waits even when idle
    std::unique_ptr<Ostrel_ServerSocket> serverSocket_;  // network thread; set by init
    std::atomic<uint16_t> listeningPort_{0};
    // Network thread: the repeated warnings and the timer that tells their
    // held-back counts.
    struct HeldBackTimer;
    mox::LogThrottle repeatedWarnings_;
    std::unique_ptr<HeldBackTimer> heldBackTimer_;
    void ArmHeldBackReport();

    ReceiveQueue receiveQueue_;
    mox::Mutex replyLock_;
    std::deque<ReplyEntry> replyQueue_ GUARDED_BY(replyLock_);
    std::atomic<bool> drainPosted_{false};
    NetStats stats_;
};

}  // namespace net
