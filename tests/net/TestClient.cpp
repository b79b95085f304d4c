#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "protocol/Frame.h"
#include "protocol/Wire.h"

namespace {
constexpr int kGuardSeconds = 20;
}

TestClient::TestClient(uint16_t port, int receiveBufferBytes) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        return;
    // Set before connect, since TCP settles the window scale during the handshake from the buffer
    // size.
    if (receiveBufferBytes > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    timeval guard{kGuardSeconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
    // Small frames go out at once and are not held back to be merged with later ones.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        close();
}

TestClient::~TestClient() {
    close();
}

uint16_t TestClient::localPort() const {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

void TestClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// connection the server has closed into an error return where SIGPIPE would end the test process.
// A failure ends the loop without a report to the caller.
void TestClient::sendRaw(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TestClient::sendFrame(uint16_t headType, std::string_view body) {
    sendRaw(protocol::wire::EncodeFrame(headType, body));
}

void TestClient::sendRequest(int32_t commandId, std::string_view message) {
    protocol::CCmdKorvaneRequest request;
    request.commandId = commandId;
    request.packager = std::string(message);
    sendRaw(protocol::wire::EncodeEnvelopeFrame(request));
}

// False on end of stream, error or timeout alike; out may then be partly filled.
bool TestClient::readExact(char* out, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd_, out, n, 0);
        if (got <= 0)
            return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<ReceivedFrame> TestClient::readFrame() {
    if (fd_ < 0)
        return std::nullopt;
    char header[protocol::wire::kFrameHeaderBytes];
    if (!readExact(header, sizeof header))
        return std::nullopt;
    protocol::wire::Reader fields(std::string_view(header, sizeof header));
    uint32_t length = 0;
    ReceivedFrame frame;
    fields.GetU32(length);
    fields.GetU16(frame.headType);
    if (length < protocol::wire::kFrameHeadTypeBytes)
        return std::nullopt;
    frame.body.resize(length - protocol::wire::kFrameHeadTypeBytes);
    if (!readExact(frame.body.data(), frame.body.size()))
        return std::nullopt;
    return frame;
}

// Drops whatever the server still sends until the stream ends. A reset also counts as closed,
// while a timeout gives false.
bool TestClient::waitForClose() {
    if (fd_ < 0)
        return false;
    char byte;
    for (;;) {
        const ssize_t got = ::recv(fd_, &byte, 1, 0);
        if (got == 0)
            return true;
        if (got < 0)
            return errno == ECONNRESET;
    }
}

// Checks the condition before looking at the clock, so one that already holds returns true without
// sleeping.
bool WaitUntil(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
