#include "net/Ostrel_NetSystem.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdarg>

#include "mox/Log.h"
#include "mox/Utility.h"
#include "net/Ostrel_ClientSocket.h"
#include "net/Ostrel_ServerSocket.h"

namespace {

// The loop's pause is spent inside the network layer, so that reads, accepts
// and posted replies are handled the moment they arrive; waking stops it.
// After each event it keeps looking for the next one for a short while
// before it blocks, as the service thread's pause does: under a stream of
// requests neither thread then has to be woken from sleep for each.
class IoContextYield : public mox::Yield {
public:
    IoContextYield(asio::io_context& io, uint32_t milliseconds)
        : mox::Yield(milliseconds), io_(io) {}

    void pause() override {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds());
        auto lastEvent = Clock::now() - kSpin;
        while (!woken_.load()) {
            const auto now = Clock::now();
            if (now >= end)
                return;
            if (now - lastEvent < kSpin) {
                if (io_.poll() > 0)
                    lastEvent = Clock::now();
            } else if (io_.run_one_for(end - now) > 0) {
                lastEvent = Clock::now();
            }
        }
    }
    void wake() override {
        woken_.store(true);
        io_.stop();
    }

private:
    asio::io_context& io_;
    std::atomic<bool> woken_{false};
};

// Head types that are queued whatever the count.
bool isExemptFromBound(uint16_t headType) {
    return headType == 22 || headType == 114 || headType == 115;
}

}  // namespace

struct Ostrel_NetSystem::HeldBackTimer {
    explicit HeldBackTimer(asio::io_context& io) : timer(io) {}
    asio::steady_timer timer;
    bool armed = false;
};

Ostrel_NetSystem::Ostrel_NetSystem(Options options)
    : options_(std::move(options)),
      io_(std::make_unique<asio::io_context>(1)),
      heldBackTimer_(std::make_unique<HeldBackTimer>(*io_)),
      receiveBound_(options_.receiveBound) {
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
    keepRunning_ = std::make_shared<Guard>(io_->get_executor());
}

Ostrel_NetSystem::~Ostrel_NetSystem() {
    // Whatever is still queued goes unanswered; the sockets went with exit().
    serverSocket_.reset();
    heldBackTimer_.reset();
    keepRunning_.reset();
}

uint32_t Ostrel_NetSystem::FrameLimitFromSetting(int value) {
    return PositiveLimitFromSetting("MaxFrameBytes", value, wire::kDefaultMaxFrameBytes);
}

uint32_t Ostrel_NetSystem::PositiveLimitFromSetting(const char* key, int value, uint32_t fallback) {
    if (value > 0)
        return static_cast<uint32_t>(value);
    // Read as unsigned, a negative value would lift the limit altogether.
    mox::Log::warning("%s %d is not a positive number; using %u", key, value, fallback);
    return fallback;
}

std::size_t Ostrel_NetSystem::RequestBytes(const CCmdKorvaneRequest& request) {
    return wire::kFrameHeaderBytes + wire::kEnvelopeCommandIdBytes + request.packager.size();
}

bool Ostrel_NetSystem::init() {
    if (!mox::System::init())
        return false;
    attachYield(std::make_shared<IoContextYield>(*io_, options_.yieldMilliseconds));

    Ostrel_ServerSocket::Limits limits;
    limits.maxFrameBytes = options_.maxFrameBytes;
    limits.maxFrameBytesBeforeLogin =
        std::min(options_.maxFrameBytes, options_.maxFrameBytesBeforeLogin);
    limits.maxUnsentBytes = options_.maxUnsentReplyBytes;
    limits.maxBufferedBytes = options_.maxBufferedBytes;
    limits.frameTimeout = std::chrono::milliseconds(options_.frameTimeoutMilliseconds);
    limits.maxInFlight = options_.maxInFlightPerConnection;
    limits.peerSecret = options_.peerSecret;
    if (options_.wallClockMs)
        limits.wallClockMs = options_.wallClockMs;
    limits.listenRetry = std::chrono::milliseconds(options_.listenRetryMilliseconds);

    serverSocket_ =
        std::make_unique<Ostrel_ServerSocket>(*io_, *this, options_.address, options_.port, limits);
    // A socket that cannot listen yet keeps trying on this thread; the
    // system runs meanwhile, so that it starts serving the moment it can.
    serverSocket_->open();
    return true;
}

void Ostrel_NetSystem::exit() {
    assertInNetworkThread("Ostrel_NetSystem::exit");
    heldBackTimer_->timer.cancel();
    if (serverSocket_) {
        serverSocket_->close();
        // Let the aborted operations finish, so that every connection gives
        // its socket back here, on this thread, while the network layer lives.
        io_->restart();
        while (io_->poll() > 0) {
        }
        serverSocket_.reset();
    }
    listeningPort_.store(0);
    std::deque<ReceivedEntry> received;
    std::deque<ReplyEntry> replies;
    {
        std::lock_guard lock(queueLock_);
        received.swap(receiveQueue_);
        replies.swap(replyQueue_);
        receiveCount_.store(0);
        stats_.replyQueueDepth.store(0, std::memory_order_relaxed);
    }
    mox::System::exit();
}

void Ostrel_NetSystem::onTick(uint32_t elapsedMilliseconds) {
    mox::System::onTick(elapsedMilliseconds);
    DrainReplies();
}

bool Ostrel_NetSystem::PushReceived(const ConnectionPtr& connection,
                                    mox::SharedPtr<CCmdKorvaneRequest> request) {
    assertInNetworkThread("Ostrel_NetSystem::PushReceived");
    if (!request)
        return false;
    // Only this thread appends, so the count read here can only fall before
    // the append below.
    const int64_t count = receiveCount_.load(std::memory_order_relaxed);
    if (count >= receiveBound_ && !isExemptFromBound(request->headType)) {
        NetStats::Add(stats_.requestsDropped);
        WarnRepeated(connection ? connection->connectionNumber() : 0,
                     "requests dropped at the receive bound", "[AS]CMD:%x被丢弃",
                     static_cast<unsigned>(request->headType));
        return false;
    }
    ReceivedEntry entry;
    entry.connection = connection;
    entry.envelope = std::move(request);
    Enqueue(std::move(entry));
    return true;
}

void Ostrel_NetSystem::RequestFinished(const ConnectionPtr& connection,
                                       const CCmdKorvaneRequest& request) {
    ReplyEntry entry;
    entry.connection = connection;
    entry.requestFinished = true;
    entry.requestBytes = RequestBytes(request);
    PushReply(std::move(entry));
}

void Ostrel_NetSystem::WarnRepeated(uint32_t subject, std::string_view kind, const char* fmt, ...) {
    assertInNetworkThread("Ostrel_NetSystem::WarnRepeated");
    va_list args;
    va_start(args, fmt);
    repeatedWarnings_.vwarning(subject, kind, fmt, args);
    va_end(args);
    ArmHeldBackReport();
}

void Ostrel_NetSystem::ArmHeldBackReport() {
    if (heldBackTimer_->armed || repeatedWarnings_.tracked() == 0)
        return;
    heldBackTimer_->armed = true;
    heldBackTimer_->timer.expires_at(repeatedWarnings_.nextEnd());
    heldBackTimer_->timer.async_wait([this](const std::error_code& error) {
        heldBackTimer_->armed = false;
        if (error)
            return;
        repeatedWarnings_.reportHeldBack();
        ArmHeldBackReport();
    });
}

void Ostrel_NetSystem::ConnectionLost(const ConnectionPtr& connection) {
    assertInNetworkThread("Ostrel_NetSystem::ConnectionLost");
    ReceivedEntry entry;
    entry.connection = connection;
    entry.connectionLost = true;
    Enqueue(std::move(entry));
}

void Ostrel_NetSystem::Enqueue(ReceivedEntry entry) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(queueLock_);
        wasEmpty = receiveQueue_.empty();
        receiveQueue_.push_back(std::move(entry));
        receiveCount_.store(static_cast<uint32_t>(receiveQueue_.size()), std::memory_order_relaxed);
    }
    if (wasEmpty && received_)
        received_();
}

ReceivedEntry Ostrel_NetSystem::PopReceived() {
    assertInServiceThread("Ostrel_NetSystem::PopReceived");
    std::lock_guard lock(queueLock_);
    if (receiveQueue_.empty())
        return {};
    ReceivedEntry entry = std::move(receiveQueue_.front());
    receiveQueue_.pop_front();
    receiveCount_.store(static_cast<uint32_t>(receiveQueue_.size()), std::memory_order_relaxed);
    return entry;
}

void Ostrel_NetSystem::PushReply(const ConnectionPtr& connection,
                                 mox::SharedPtr<CCmdKorvaneReply> reply) {
    PushReply(ReplyEntry{connection, std::move(reply)});
}

void Ostrel_NetSystem::PushReply(ReplyEntry entry) {
    assertInServiceThread("Ostrel_NetSystem::PushReply");
    if (!entry)
        return;
    {
        std::lock_guard lock(queueLock_);
        replyQueue_.push_back(std::move(entry));
        stats_.replyQueueDepth.store(static_cast<uint32_t>(replyQueue_.size()),
                                     std::memory_order_relaxed);
    }
    // One wake-up covers every reply queued until the drain has begun.
    if (!drainPosted_.exchange(true)) {
        asio::post(*io_, [this] {
            drainPosted_.store(false);
            DrainReplies();
        });
    }
}

ReplyEntry Ostrel_NetSystem::PopReply() {
    assertInNetworkThread("Ostrel_NetSystem::PopReply");
    std::lock_guard lock(queueLock_);
    if (replyQueue_.empty())
        return {};
    ReplyEntry entry = std::move(replyQueue_.front());
    replyQueue_.pop_front();
    stats_.replyQueueDepth.store(static_cast<uint32_t>(replyQueue_.size()),
                                 std::memory_order_relaxed);
    return entry;
}

void Ostrel_NetSystem::DrainReplies() {
    assertInNetworkThread("Ostrel_NetSystem::DrainReplies");
    std::deque<ReplyEntry> replies;
    {
        std::lock_guard lock(queueLock_);
        replies.swap(replyQueue_);
        stats_.replyQueueDepth.store(0, std::memory_order_relaxed);
    }
    for (auto& entry : replies) {
        auto* socket = dynamic_cast<Ostrel_ClientSocket*>(entry.connection.get());
        if (!socket)
            continue;
        // A closed connection's requests still give their bytes back.
        if (entry.requestFinished)
            socket->RequestFinished(entry.requestBytes);
        else if (socket->isOpen())
            socket->sendReply(*entry.envelope);
        else
            NetStats::Add(stats_.repliesDropped);
    }
}
