#include "net/Ostrel_NetSystem.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <future>

#include "mox/Log.h"
#include "mox/Utility.h"
#include "net/Ostrel_ClientSocket.h"
#include "net/Ostrel_ServerSocket.h"

namespace net {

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
      receiveQueue_(options_.receiveBound) {
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
    keepRunning_ = std::make_shared<Guard>(io_->get_executor());
    // A lane made room: the connections held back read on, on this thread.
    receiveQueue_.SetRoomHook([this] {
        asio::post(*io_, [this] {
            if (serverSocket_)
                serverSocket_->ReceiveRoomFreed();
        });
    });
}

Ostrel_NetSystem::~Ostrel_NetSystem() {
    // Whatever is still queued goes unanswered; the sockets went with exit().
    serverSocket_.reset();
    heldBackTimer_.reset();
    keepRunning_.reset();
}

std::size_t Ostrel_NetSystem::RequestBytes(const protocol::CCmdKorvaneRequest& request) {
    return protocol::wire::kFrameHeaderBytes + protocol::wire::kEnvelopeCommandIdBytes +
           request.packager.size();
}

bool Ostrel_NetSystem::init() {
    if (!mox::System::init())
        return false;
    attachYield(std::make_shared<IoContextYield>(*io_, options_.yieldMilliseconds));

    ConnectionLimits limits = options_.limits;
    // The limits before a login never exceed the ones after it.
    limits.maxFrameBytesBeforeLogin =
        std::min(limits.maxFrameBytes, limits.maxFrameBytesBeforeLogin);
    limits.maxInFlightBeforeLogin = std::min(limits.maxInFlight, limits.maxInFlightBeforeLogin);
    if (!limits.wallClockMs)
        limits.wallClockMs = SystemWallClockMs;
    if (limits.replyShareBytes == 0)
        limits.replyShareBytes =
            std::max(limits.maxBufferedBytes / kReplySharesOfBudget, kMinReplyShareBytes);
    limits.replyShareWhenShortBytes = std::min(limits.replyShareBytes, kMinReplyShareBytes);

    serverSocket_ =
        std::make_unique<Ostrel_ServerSocket>(*io_, *this, options_.address, options_.port, limits);
    // A socket that cannot listen yet keeps trying on this thread; the
    // system runs meanwhile, so that it starts serving the moment it can.
    serverSocket_->open();
    return true;
}

void Ostrel_NetSystem::StopTaking() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> taken = done->get_future();
    asio::post(*io_, [this, done] {
        if (serverSocket_)
            serverSocket_->StopTaking();
        listeningPort_.store(0);
        done->set_value();
    });
    taken.wait_for(std::chrono::seconds(1));
}

void Ostrel_NetSystem::exit() {
    assertInNetworkThread("Ostrel_NetSystem::exit");
    heldBackTimer_->timer.cancel();
    if (serverSocket_) {
        // The replies of the commands that ran to the end at a stop go out
        // first, for a bounded while: a client that got its reply knows that
        // its command is done, one that did not may send it again.
        DrainReplies();
        io_->restart();
        const auto flushEnd = std::chrono::steady_clock::now() + kStopFlushTime;
        while (serverSocket_->HasUnsent() && std::chrono::steady_clock::now() < flushEnd)
            io_->run_one_for(std::chrono::milliseconds(10));
        serverSocket_->close();
        // Let the aborted operations finish, so that every connection gives
        // its socket back here, on this thread, while the network layer lives.
        io_->restart();
        while (io_->poll() > 0) {
        }
        serverSocket_.reset();
    }
    listeningPort_.store(0);
    receiveQueue_.Stop();
    receiveQueue_.Clear();
    std::deque<ReplyEntry> replies;
    {
        mox::MutexLock lock(replyLock_);
        replies.swap(replyQueue_);
        stats_.replyQueueDepth.store(0, std::memory_order_relaxed);
    }
    mox::System::exit();
}

void Ostrel_NetSystem::onTick(uint32_t elapsedMilliseconds) {
    mox::System::onTick(elapsedMilliseconds);
    DrainReplies();
}

void Ostrel_NetSystem::PushReceived(const ConnectionPtr& connection,
                                    mox::SharedPtr<protocol::CCmdKorvaneRequest> request) {
    assertInNetworkThread("Ostrel_NetSystem::PushReceived");
    ReceivedEntry entry;
    entry.connection = connection;
    entry.envelope = std::move(request);
    receiveQueue_.Push(std::move(entry));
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
    receiveQueue_.Push(std::move(entry));
}

void Ostrel_NetSystem::PushReply(ReplyEntry entry) {
    if (!entry)
        return;
    {
        mox::MutexLock lock(replyLock_);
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
    mox::MutexLock lock(replyLock_);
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
        mox::MutexLock lock(replyLock_);
        replies.swap(replyQueue_);
        stats_.replyQueueDepth.store(0, std::memory_order_relaxed);
    }
    for (auto& entry : replies) {
        if (!entry.connection)
            continue;
        // A closed connection's requests still give their bytes back.
        if (!entry.connection->Deliver(entry.envelope.get(),
                                       entry.requestFinished ? entry.requestBytes : 0))
            NetStats::Add(stats_.repliesDropped);
    }
}

}  // namespace net
