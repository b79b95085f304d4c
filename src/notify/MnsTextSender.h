#pragma once
// Sends the shipment texts to the message service, one after another, on a
// thread of its own, so that no command waits for the network: Send queues
// the message and returns. A full queue drops the new message with a warning
// naming its send number. Stopping (the destructor) lets the message in
// flight finish and logs how many queued ones were left unsent.
//
// Thread contract: Send and SignName on any thread (the service thread in
// practice); the queue below is protected by mutex_. The sender thread is
// the only one that talks HTTP.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/ShipmentTexts.h"
#include "notify/MnsMessage.h"

namespace notify {

class MnsTextSender : public ShipmentTextSender {
public:
    explicit MnsTextSender(MnsOptions options);
    ~MnsTextSender() override;
    MnsTextSender(const MnsTextSender&) = delete;
    MnsTextSender& operator=(const MnsTextSender&) = delete;

    mox::String_T SignName() const override { return options_.signName; }
    void Send(ShipmentText text) override;

    // Drops what is still queued (the count is logged), lets the message in
    // flight finish and ends the sender thread; later messages are dropped.
    // Also done by the destructor.
    void Stop();

    // True once nothing is queued or in flight; false when timeout passed
    // first.
    bool WaitIdle(std::chrono::milliseconds timeout);
    std::size_t Queued() const;

    // Safe from any thread: texts MNS accepted (a 2xx status), texts that got
    // any other status or none, texts dropped unsent (queue full, stopped).
    uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }
    uint64_t Failed() const { return failed_.load(std::memory_order_relaxed); }
    uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void Run();
    // One POST; the HTTP status, 0 when no response came.
    long Post(const ShipmentText& text);

    const MnsOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // work queued or stopping
    std::condition_variable idle_;  // queue empty and nothing in flight
    std::deque<ShipmentText> queue_;
    bool inFlight_ = false;
    bool stopping_ = false;
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> failed_{0};
    std::atomic<uint64_t> dropped_{0};
    std::thread thread_;  // last: starts after the members it uses
};

}  // namespace notify
