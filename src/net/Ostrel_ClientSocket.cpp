#include "net/Ostrel_ClientSocket.h"

#include <algorithm>

#include "mox/Log.h"
#include "net/Ostrel_ServerSocket.h"
#include "protocol/Frame.h"

namespace net {

namespace {

// Bytes read from one connection before the others get their turn.
constexpr std::size_t kReadBurstBytes = 1024 * 1024;
// Buffers larger than this are given back once they are empty again.
constexpr std::size_t kKeepCapacityBytes = 64 * 1024;

// Socket handles are reused by the next accept at once; numbers from this
// counter are not, for the life of the process.
std::atomic<uint32_t> nextConnectionNumber{1};

// The frame's length field: what follows it, little-endian.
uint32_t LengthField(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Bytes one read may take at most.
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// An oversized frame is answered once this much of it is there.
constexpr std::size_t kOversizedHeadBytes =
    protocol::wire::kFrameHeaderBytes + protocol::wire::kEnvelopeCommandIdBytes;

void releaseIfLarge(std::string& buffer) {
    if (buffer.empty() && buffer.capacity() > kKeepCapacityBytes)
        std::string().swap(buffer);
}

}  // namespace

Ostrel_ClientSocket::Ostrel_ClientSocket(Ostrel_ServerSocket& server, asio::ip::tcp::socket socket)
    : server_(server),
      socket_(std::make_unique<asio::ip::tcp::socket>(std::move(socket))),
      connectionNumber_(nextConnectionNumber.fetch_add(1, std::memory_order_relaxed)) {
    std::error_code ignored;
    auto remote = socket_->remote_endpoint(ignored);
    if (!ignored)
        peerName_ = remote.address().to_string() + ":" + std::to_string(remote.port());
    socket_->non_blocking(true, ignored);
    // Replies are small and answer a waiting client: do not hold them back.
    socket_->set_option(asio::ip::tcp::no_delay(true), ignored);
    open_.store(socket_->is_open(), std::memory_order_release);
}

Ostrel_ClientSocket::~Ostrel_ClientSocket() = default;

void Ostrel_ClientSocket::start() {
    waitReadable();
}

void Ostrel_ClientSocket::waitReadable() {
    if (!isOpen())
        return;
    waitPending_ = true;
    // Waiting for readiness instead of reading into a buffer of our own keeps
    // an idle connection free of buffers.
    socket_->async_wait(
        asio::ip::tcp::socket::wait_read,
        [self = shared_from_this()](const std::error_code& error) { self->onReadable(error); });
}

void Ostrel_ClientSocket::onReadable(const std::error_code& error) {
    waitPending_ = false;
    if (!isOpen()) {
        releaseSocketWhenIdle();
        return;
    }
    auto self = shared_from_this();
    if (error) {
        server_.Abandon(self);
        return;
    }
    std::size_t burst = 0;
    while (burst < kReadBurstBytes && mayRead()) {
        const std::size_t room = std::min({readRoom(), kReadChunkBytes, restOfLargeFrame()});
        if (room == 0) {
            // Nothing may be read until the budget frees; whatever frees it
            // wakes the waiting connections.
            waitingForBudget_ = true;
            server_.WaitForBudget(self);
            updateFrameClock();
            return;
        }
        std::error_code readError;
        const std::size_t n = socket_->read_some(asio::buffer(input_.tail(room), room), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again)
            break;
        if (readError) {
            server_.Abandon(self);
            return;
        }
        input_.commit(n);
        if (input_.size() > inputCharge_) {
            // Fits: readRoom() left it room.
            server_.budget().Take(input_.size() - inputCharge_);
            inputCharge_ = input_.size();
        }
        if (!processInput())
            return;
        burst += n;
    }
    if (mayRead())
        waitReadable();
}

bool Ostrel_ClientSocket::mayRead() const {
    return isOpen() && server_.taking() && !waitingForBudget_ && !waitingForRoom_ &&
           !heldForReplies_ && inFlight_ < inFlightLimit();
}

std::size_t Ostrel_ClientSocket::readRoom() const {
    // The bytes of a frame being thrown away are used up as they come.
    if (discardRemaining_ > 0)
        return static_cast<std::size_t>(std::min<uint64_t>(discardRemaining_, kReadChunkBytes));
    const std::size_t reserved = inputCharge_ > input_.size() ? inputCharge_ - input_.size() : 0;
    const std::size_t free = server_.budget().available(HasLogin());
    if (free >= frameLimit())
        return reserved + free;
    // Short of bytes: read no further than the length field, then no
    // further than the frame it announces once that is reserved, so that a
    // frame that does not fit holds its first bytes only and leaves the
    // rest of the budget to the frames that do.
    if (input_.size() < protocol::wire::kFrameLengthBytes)
        return std::min(protocol::wire::kFrameLengthBytes - input_.size(), reserved + free);
    return reserved;
}

std::size_t Ostrel_ClientSocket::restOfLargeFrame() const {
    // A large frame's buffer has its size; what follows it is read once it
    // has been used, into a buffer of its own.
    if (!frameOpen_ || discardRemaining_ > 0 || input_.size() < protocol::wire::kFrameLengthBytes)
        return SIZE_MAX;
    const std::size_t frameBytes =
        std::size_t{LengthField(input_.data())} + protocol::wire::kFrameLengthBytes;
    if (frameBytes <= kKeepCapacityBytes || frameBytes <= input_.size())
        return SIZE_MAX;
    return frameBytes - input_.size();
}

uint32_t Ostrel_ClientSocket::inFlightLimit() const {
    return HasLogin() ? server_.limits().maxInFlight : server_.limits().maxInFlightBeforeLogin;
}

uint32_t Ostrel_ClientSocket::frameLimit() const {
    return HasLogin() ? server_.limits().maxFrameBytes : server_.limits().maxFrameBytesBeforeLogin;
}

bool Ostrel_ClientSocket::processInput() {
    auto self = shared_from_this();
    const auto& limits = server_.limits();
    std::size_t used = 0;
    bool alive = true;
    headFrameWhole_ = false;
    while (alive) {
        const std::string_view rest = input_.view().substr(used);
        if (discardRemaining_ > 0) {
            const std::size_t skipped =
                static_cast<std::size_t>(std::min<uint64_t>(discardRemaining_, rest.size()));
            discardRemaining_ -= skipped;
            used += skipped;
            if (discardRemaining_ > 0)
                break;
            continue;
        }
        protocol::wire::FrameView frame;
        const auto status = protocol::wire::DecodeFrame(rest, frameLimit(), frame);
        if (status == protocol::wire::FrameStatus::NeedMore)
            break;
        if (status == protocol::wire::FrameStatus::TooLong && HasLogin()) {
            if (rest.size() < kOversizedHeadBytes)
                break;
            if (heldForReplies_ || inFlight_ >= inFlightLimit() || !roomForRequest(self)) {
                headFrameWhole_ = true;
                break;
            }
            if (!refuseOversized(self, rest))
                return false;
            continue;
        }
        if (status == protocol::wire::FrameStatus::TooLong && !HasLogin() &&
            LengthField(rest.data()) <= limits.maxFrameBytes) {
            mox::Log::warning(
                "connection %u (%s) closed: frame of %u bytes before a login (at most %u)",
                connectionNumber_, peerName_.c_str(), LengthField(rest.data()),
                limits.maxFrameBytesBeforeLogin);
            server_.Abandon(self);
            return false;
        }
        if (status != protocol::wire::FrameStatus::Complete) {
            mox::Log::warning("connection %u (%s) closed: %s", connectionNumber_, peerName_.c_str(),
                              protocol::wire::FrameStatusText(status));
            server_.Abandon(self);
            return false;
        }
        if (frame.headType == protocol::wire::kHeadKorvaneRequest &&
            (heldForReplies_ || inFlight_ >= inFlightLimit() || !roomForRequest(self))) {
            // Held back, whole, until replies go out or the receive queue
            // has room again.
            headFrameWhole_ = true;
            break;
        }
        alive = server_.OnFrame(self, frame);
        used += frame.frameBytes;
    }
    if (!alive || !isOpen())
        return false;
    input_.consume(used);
    input_.releaseIfLarge(kKeepCapacityBytes);

    if ((input_.empty() && discardRemaining_ == 0) || headFrameWhole_) {
        frameOpen_ = false;
    } else if (used > 0 || !frameOpen_) {
        frameOpen_ = true;
        frameReady_ = {};
        frameClockRunning_ = false;
    }
    settleInputCharge();
    updateFrameClock();
    return isOpen();
}

bool Ostrel_ClientSocket::refuseOversized(const std::shared_ptr<Ostrel_ClientSocket>& self,
                                          std::string_view rest) {
    const uint32_t length = LengthField(rest.data());
    const std::size_t frameBytes = std::size_t{length} + protocol::wire::kFrameLengthBytes;
    protocol::CCmdKorvaneRequest refused;
    if (!protocol::wire::DecodeEnvelopeBody(
            rest.substr(protocol::wire::kFrameHeaderBytes, protocol::wire::kEnvelopeCommandIdBytes),
            refused)) {
        server_.Abandon(self);
        return false;
    }
    mox::Log::warning(
        "connection %u (%s): request %d of %zu bytes refused, more than MaxFrameBytes "
        "(%u); the connection stays",
        connectionNumber_, peerName_.c_str(), refused.commandId, frameBytes,
        server_.limits().maxFrameBytes);
    refused.headType = protocol::wire::kHeadKorvaneRequest;
    refused.oversizedBytes = frameBytes;
    server_.OnRequestReceived(self, std::move(refused));
    // What follows the command id is skipped, also what is not read yet.
    discardRemaining_ = frameBytes;
    return isOpen();
}

bool Ostrel_ClientSocket::settleInputCharge() {
    auto& budget = server_.budget();
    std::size_t want = input_.size();
    if (frameOpen_ && discardRemaining_ == 0 &&
        input_.size() >= protocol::wire::kFrameLengthBytes) {
        // The frame's length was checked against the frame limit already.
        const std::size_t frameBytes =
            std::size_t{LengthField(input_.data())} + protocol::wire::kFrameLengthBytes;
        if (frameBytes > budget.limit()) {
            mox::Log::warning(
                "connection %u (%s) closed: frame of %zu bytes, more than the %zu "
                "bytes of all buffers",
                connectionNumber_, peerName_.c_str(), frameBytes, budget.limit());
            server_.Abandon(shared_from_this());
            return false;
        }
        want = std::max(want, frameBytes);
    }
    if (want > inputCharge_) {
        if (!budget.TryTake(want - inputCharge_, HasLogin())) {
            // What is held stays held; the rest of the frame waits.
            if (input_.size() > inputCharge_) {
                budget.Take(input_.size() - inputCharge_);
                inputCharge_ = input_.size();
            }
            if (!waitingForBudget_) {
                waitingForBudget_ = true;
                server_.WaitForBudget(shared_from_this());
            }
            return false;
        }
        inputCharge_ = want;
        // Admitted whole: its buffer is allocated once, at its size.
        if (want > kKeepCapacityBytes)
            input_.reserve(want);
    } else if (want < inputCharge_) {
        const std::size_t freed = inputCharge_ - want;
        inputCharge_ = want;
        budget.Give(freed);
    }
    waitingForBudget_ = false;
    return true;
}

void Ostrel_ClientSocket::resume() {
    if (!isOpen())
        return;
    if (!processInput())
        return;
    if (mayRead() && !waitPending_)
        waitReadable();
}

void Ostrel_ClientSocket::RequestQueued(std::size_t bytes) {
    ++inFlight_;
    requestCharge_ += bytes;
    server_.budget().Take(bytes);
}

void Ostrel_ClientSocket::RequestFinished(std::size_t bytes) {
    // Held back at the smaller limit of a connection without a login, it
    // may have logged in since.
    const bool wasFull = inFlight_ >= server_.limits().maxInFlightBeforeLogin;
    if (inFlight_ > 0)
        --inFlight_;
    bytes = std::min(bytes, requestCharge_);
    requestCharge_ -= bytes;
    server_.budget().Give(bytes);
    if (wasFull && inFlight_ < inFlightLimit())
        resume();
    updateFrameClock();
}

bool Ostrel_ClientSocket::roomForRequest(const std::shared_ptr<Ostrel_ClientSocket>& self) {
    if (waitingForRoom_)
        return false;
    if (server_.ReceiveRoom(self))
        return true;
    waitingForRoom_ = true;
    return false;
}

void Ostrel_ClientSocket::RoomFreed() {
    if (!waitingForRoom_)
        return;
    waitingForRoom_ = false;
    resume();
}

bool Ostrel_ClientSocket::Deliver(const protocol::CCmdKorvaneReply* reply,
                                  std::size_t requestBytes) {
    bool delivered = true;
    if (reply) {
        if (isOpen())
            sendReply(*reply);
        else
            delivered = false;
    }
    if (requestBytes > 0)
        RequestFinished(requestBytes);
    return delivered;
}

bool Ostrel_ClientSocket::RetryBudget() {
    if (!isOpen())
        return true;
    if (!waitingForBudget_)
        return true;
    if (!settleInputCharge())
        return !isOpen();
    resume();
    return true;
}

void Ostrel_ClientSocket::updateFrameClock() {
    const auto now = std::chrono::steady_clock::now();
    if (frameClockRunning_)
        frameReady_ += now - frameClockSince_;
    frameClockSince_ = now;
    frameClockRunning_ = frameOpen_ && mayRead();
}

bool Ostrel_ClientSocket::FrameOverdue(std::chrono::steady_clock::time_point now,
                                       std::chrono::milliseconds timeout) const {
    // Only the time the server would have read counts: waiting for the
    // budget, for room in the receive queue or for its own requests in
    // flight is no fault of the client's. A frame waits for the budget as
    // soon as its length field is there and the rest does not fit, so the
    // waiting ones hold little of the budget between them; those that
    // hold it are read, and their time runs.
    if (!isOpen() || !frameOpen_)
        return false;
    auto ready = frameReady_;
    if (frameClockRunning_)
        ready += now - frameClockSince_;
    return ready >= timeout;
}

void Ostrel_ClientSocket::chargeUnsent(std::size_t bytes) {
    unsentCharge_ += bytes;
    server_.budget().Take(bytes);
}

void Ostrel_ClientSocket::releaseUnsent(std::size_t bytes) {
    bytes = std::min(bytes, unsentCharge_);
    unsentCharge_ -= bytes;
    server_.budget().Give(bytes);
}

void Ostrel_ClientSocket::checkReplyShare() {
    const auto& limits = server_.limits();
    const auto& budget = server_.budget();
    // Checked as replies come and as writes end; a connection held while the
    // budget was short is released once its own client has read enough.
    const bool budgetShort = budget.available(true) < budget.limit() / 4;
    const std::size_t share =
        budgetShort ? limits.replyShareWhenShortBytes : limits.replyShareBytes;
    const bool over = isOpen() && unsentBytes() > share;
    if (over == heldForReplies_)
        return;
    heldForReplies_ = over;
    // The lanes finish what runs and take nothing else of it meanwhile: its
    // unsent replies stay within the share and one reply, however large.
    server_.HoldForReplies(*this, over);
    if (over)
        updateFrameClock();
    else
        resume();
}

void Ostrel_ClientSocket::sendFrame(uint16_t headType, std::string_view body) {
    if (!isOpen())
        return;
    const std::size_t bytes = protocol::wire::kFrameHeaderBytes + body.size();
    protocol::wire::AppendFrame(writeInFlight_ ? pending_ : writing_, headType, body);
    chargeUnsent(bytes);
    if (!writeInFlight_)
        startWrite();
    checkReplyShare();
}

void Ostrel_ClientSocket::sendReply(const protocol::CCmdKorvaneReply& reply) {
    if (!isOpen())
        return;
    const std::size_t bytes = protocol::wire::kFrameHeaderBytes +
                              protocol::wire::kEnvelopeCommandIdBytes + reply.packager.size();
    protocol::wire::AppendEnvelopeFrame(writeInFlight_ ? pending_ : writing_, reply.headType,
                                        reply.commandId, reply.packager);
    chargeUnsent(bytes);
    if (!writeInFlight_)
        startWrite();
    checkReplyShare();
}

void Ostrel_ClientSocket::startWrite() {
    writeInFlight_ = true;
    asio::async_write(*socket_, asio::buffer(writing_),
                      [self = shared_from_this()](const std::error_code& error, std::size_t) {
                          self->onWritten(error);
                      });
}

void Ostrel_ClientSocket::onWritten(const std::error_code& error) {
    writeInFlight_ = false;
    if (!isOpen()) {
        releaseSocketWhenIdle();
        return;
    }
    if (error) {
        server_.Abandon(shared_from_this());
        return;
    }
    releaseUnsent(writing_.size());
    writing_.clear();
    writing_.swap(pending_);
    releaseIfLarge(pending_);
    if (!writing_.empty())
        startWrite();
    else
        releaseIfLarge(writing_);
    checkReplyShare();
}

void Ostrel_ClientSocket::close() {
    if (!isOpen())
        return;
    if (IsRegisteredPeer(peerServer_)) {
        mox::Log::warning("网络连接中断 \"%s\" %s:%d(%s)", peerServer_.server_name.c_str(),
                          peerServer_.ip.c_str(), peerServer_.port, peerName_.c_str());
    }
    open_.store(false, std::memory_order_release);
    // Its queued requests are dropped by the lanes, and its loss must come.
    if (heldForReplies_) {
        heldForReplies_ = false;
        server_.HoldForReplies(*this, false);
    }
    std::error_code ignored;
    socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
    input_.release();
    discardRemaining_ = 0;
    std::string().swap(pending_);
    // Its queued requests give their bytes back as the service thread
    // finishes them.
    const std::size_t held = inputCharge_ + unsentCharge_;
    inputCharge_ = 0;
    unsentCharge_ = 0;
    frameOpen_ = false;
    server_.budget().Give(held);
    releaseSocketWhenIdle();
}

void Ostrel_ClientSocket::releaseSocketWhenIdle() {
    // An operation in flight still refers to the socket (and a write to
    // writing_); the last of their handlers releases both.
    if (waitPending_ || writeInFlight_)
        return;
    socket_.reset();
    std::string().swap(writing_);
}

}  // namespace net
