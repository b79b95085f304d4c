#include "net/Ostrel_ClientSocket.h"

#include "mox/Log.h"
#include "net/Ostrel_ServerSocket.h"
#include "protocol/Frame.h"

namespace {

// Bytes read from one connection before the others get their turn.
constexpr std::size_t kReadBurstBytes = 1024 * 1024;
// Buffers larger than this are given back once they are empty again.
constexpr std::size_t kKeepCapacityBytes = 64 * 1024;

// Socket handles are reused by the next accept at once; numbers from this
// counter are not, for the life of the process.
std::atomic<uint32_t> nextConnectionNumber{1};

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
    auto& scratch = server_.readScratch();
    std::size_t burst = 0;
    while (burst < kReadBurstBytes) {
        std::error_code readError;
        const std::size_t n = socket_->read_some(asio::buffer(scratch), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again)
            break;
        if (readError) {
            server_.Abandon(self);
            return;
        }
        input_.append(scratch.data(), n);
        if (!processInput())
            return;
        burst += n;
    }
    waitReadable();
}

bool Ostrel_ClientSocket::processInput() {
    auto self = shared_from_this();
    std::size_t used = 0;
    bool alive = true;
    while (alive) {
        wire::FrameView frame;
        const auto status = wire::DecodeFrame(std::string_view(input_).substr(used),
                                              server_.limits().maxFrameBytes, frame);
        if (status == wire::FrameStatus::NeedMore)
            break;
        if (status != wire::FrameStatus::Complete) {
            mox::Log::warning("connection %u (%s) closed: %s", connectionNumber_, peerName_.c_str(),
                              wire::FrameStatusText(status));
            server_.Abandon(self);
            return false;
        }
        alive = server_.OnFrame(self, frame);
        used += frame.frameBytes;
    }
    if (!alive || !isOpen())
        return false;
    input_.erase(0, used);
    releaseIfLarge(input_);
    return true;
}

bool Ostrel_ClientSocket::reserveUnsent(std::size_t bytes) {
    if (unsentBytes() + bytes <= server_.limits().maxUnsentBytes)
        return true;
    mox::Log::warning("connection %u (%s) closed: more than %zu bytes of replies unsent",
                      connectionNumber_, peerName_.c_str(), server_.limits().maxUnsentBytes);
    server_.Abandon(shared_from_this());
    return false;
}

void Ostrel_ClientSocket::sendFrame(uint16_t headType, std::string_view body) {
    if (!isOpen())
        return;
    if (!reserveUnsent(wire::kFrameHeaderBytes + body.size()))
        return;
    wire::AppendFrame(writeInFlight_ ? pending_ : writing_, headType, body);
    if (!writeInFlight_)
        startWrite();
}

void Ostrel_ClientSocket::sendReply(const CCmdKorvaneReply& reply) {
    if (!isOpen())
        return;
    const std::size_t bytes =
        wire::kFrameHeaderBytes + wire::kEnvelopeCommandIdBytes + reply.packager.size();
    if (!reserveUnsent(bytes))
        return;
    wire::AppendEnvelopeFrame(writeInFlight_ ? pending_ : writing_, reply.headType, reply.commandId,
                              reply.packager);
    if (!writeInFlight_)
        startWrite();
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
    writing_.clear();
    writing_.swap(pending_);
    releaseIfLarge(pending_);
    if (!writing_.empty())
        startWrite();
    else
        releaseIfLarge(writing_);
}

void Ostrel_ClientSocket::close() {
    if (!isOpen())
        return;
    if (IsRegisteredPeer(peerServer_)) {
        mox::Log::warning("网络连接中断 \"%s\" %s:%d(%s)", peerServer_.server_name.c_str(),
                          peerServer_.ip.c_str(), peerServer_.port, peerName_.c_str());
    }
    open_.store(false, std::memory_order_release);
    std::error_code ignored;
    socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
    std::string().swap(input_);
    std::string().swap(pending_);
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
