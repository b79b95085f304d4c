#pragma once
// Sends the shipment texts to the message service, one after another, on a
// thread of its own, so that no command waits for the network: Send queues
// the message and returns. A full queue drops the new message with a warning
// naming its send number. Stopping (the destructor) gives the message in
// flight at most MnsOptions::stopGraceMilliseconds to finish, then aborts it,
// and logs how many messages were left unsent (0 included).
//
// Thread contract: Send and SignName on any thread (the service thread in
// practice); the queue below is protected by mutex_. The sender thread is
// the only one that talks HTTP.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "core/ShipmentTexts.h"
#include "notify/MnsMessage.h"

namespace notify {

class MnsTextSender {
public:
    explicit MnsTextSender(MnsOptions options);
    ~MnsTextSender();
    MnsTextSender(const MnsTextSender&) = delete;
    MnsTextSender& operator=(const MnsTextSender&) = delete;

    mox::String_T SignName() const { return options_.signName; }
    void Send(core::ShipmentText text);

    // Drops what is still queued, lets the message in flight go on for the
    // grace time at most (then aborts it), ends the sender thread and logs
    // how many messages went unsent; later messages are dropped. Also done by
    // the destructor.
    void Stop();

    // True once nothing is queued or in flight; false when timeout passed
    // first.
    bool WaitIdle(std::chrono::milliseconds timeout);
    std::size_t Queued() const;

    // Safe from any thread: texts MNS accepted (a 2xx status), texts that got
    // any other status or none, texts dropped unsent (queue full, stopped, aborted
    // in flight by a stop).
    uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }
    uint64_t Failed() const { return failed_.load(std::memory_order_relaxed); }
    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void run();
    // One POST; the HTTP status, 0 when no response came. aborted: a stop
    // cut it short.
    long post(const core::ShipmentText& text, bool& aborted);

    const MnsOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // work queued or stopping
    std::condition_variable idle_;  // queue empty and nothing in flight
    std::deque<core::ShipmentText> queue_;
    bool inFlight_ = false;
    bool stopping_ = false;
    bool abortedInFlight_ = false;
    // Steady-clock time (ns since its epoch) from which the transfer in
    // flight is aborted; read by the sender thread without the lock.
    std::atomic<int64_t> abortAt_{std::numeric_limits<int64_t>::max()};
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> failed_{0};
    std::atomic<uint64_t> dropped_{0};
    std::thread thread_;  // last: starts after the members it uses
};

}  // namespace notify
