#include "cli/KorvaneClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "protocol/Frame.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// A reply larger than this is not something our server sends.
constexpr uint32_t kMaxReplyFrameBytes = 256u * 1024u * 1024u;

// Clamped at 0 because poll() takes a negative time-out as "wait for ever".
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool ConnectOne(int fd, const addrinfo* address, int timeoutMs, std::string& error) {
    int rc = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (rc == 0)
        return true;
    // On a non-blocking socket EINPROGRESS is the normal case: the connection is still being made
    // and poll() waits for the outcome.
    if (errno != EINPROGRESS) {
        error = std::strerror(errno);
        return false;
    }
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, timeoutMs);
    if (rc <= 0) {
        error = rc == 0 ? "connect timed out" : std::strerror(errno);
        return false;
    }
    // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
    // succeeded; without this check a refused connection would pass as a good one.
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
        error = std::strerror(soError);
        return false;
    }
    return true;
}

// Binds fd to a numeric address of the family of the address it connects to.
bool BindSource(int fd, const addrinfo* address, const std::string& source, std::string& error) {
    sockaddr_storage local{};
    socklen_t length = 0;
    if (address->ai_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&local);
        in->sin_family = AF_INET;
        length = sizeof *in;
        if (::inet_pton(AF_INET, source.c_str(), &in->sin_addr) != 1)
            length = 0;
    } else if (address->ai_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
        in6->sin6_family = AF_INET6;
        length = sizeof *in6;
        if (::inet_pton(AF_INET6, source.c_str(), &in6->sin6_addr) != 1)
            length = 0;
    }
    if (length == 0) {
        error = "source address " + source + " is not one of the server address's family";
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0) {
        error = "bind to " + source + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

KorvaneClient::~KorvaneClient() {
    close();
}

// The source is left with fd_ at -1, so its destructor does not close the socket that now belongs
// to this object.
KorvaneClient::KorvaneClient(KorvaneClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      error_(std::move(other.error_)) {}

KorvaneClient& KorvaneClient::operator=(KorvaneClient&& other) noexcept {
    // Without the self-check, close() would drop the very socket and bytes about to be moved. For
    // another object, closing first keeps the old descriptor from leaking.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool KorvaneClient::connect(const std::string& host, uint16_t port, int timeoutMs,
                            const std::string& sourceAddress) {
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        error_ = gai_strerror(rc);
        return false;
    }
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error_ = std::strerror(errno);
            continue;
        }
        if ((sourceAddress.empty() || BindSource(fd, a, sourceAddress, error_)) &&
            ConnectOne(fd, a, timeoutMs, error_)) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd_ = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
}

void KorvaneClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

bool KorvaneClient::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        if (fd_ < 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the process.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The send buffer is full. The wait ends when there is room or after a second, and
            // either way send() is tried again with the bytes still left.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        error_ = n < 0 ? std::strerror(errno) : "connection closed";
        return false;
    }
    return true;
}

bool KorvaneClient::sendRequest(int32_t commandId, std::string_view message) {
    std::string frame;
    protocol::wire::AppendEnvelopeFrame(frame, protocol::wire::kHeadKorvaneRequest, commandId,
                                        message);
    return writeAll(frame);
}

bool KorvaneClient::sendRaw(std::string_view bytes) {
    return writeAll(bytes);
}

KorvaneClient::Wait KorvaneClient::receiveFrame(uint16_t& headType, std::string& body,
                                                int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        protocol::wire::FrameView frame;
        switch (protocol::wire::DecodeFrame(buffer_, kMaxReplyFrameBytes, frame)) {
            case protocol::wire::FrameStatus::Complete:
                headType = frame.headType;
                body.assign(frame.body);
                buffer_.erase(0, frame.frameBytes);
                return Wait::Frame;
            case protocol::wire::FrameStatus::NeedMore:
                break;
            default:
                error_ = "malformed frame from the server";
                return Wait::Garbled;
        }
        if (fd_ < 0)
            return Wait::Closed;
        pollfd p{fd_, POLLIN, 0};
        int rc = ::poll(&p, 1, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc == 0)
            return Wait::Timeout;
        if (rc < 0) {
            error_ = std::strerror(errno);
            return Wait::Closed;
        }
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        } else {
            error_ = n == 0 ? "connection closed by the server" : std::strerror(errno);
            return Wait::Closed;
        }
    }
}

KorvaneClient::Wait KorvaneClient::receiveReply(protocol::CCmdKorvaneReply& reply, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint16_t headType = 0;
        std::string body;
        Wait w = receiveFrame(headType, body, RemainingMs(deadline));
        if (w != Wait::Frame)
            return w;
        // Notices of other head types may be interleaved; they are not replies.
        if (headType != protocol::wire::kHeadKorvaneReply)
            continue;
        if (!protocol::wire::DecodeEnvelopeBody(body, reply)) {
            error_ = "reply frame without a command id";
            return Wait::Garbled;
        }
        return Wait::Frame;
    }
}

}  // namespace cli
