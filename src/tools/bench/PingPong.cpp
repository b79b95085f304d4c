#include "PingPong.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/Frame.h"

namespace bench {

bool PingPongServer::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void PingPongServer::stop() {
    if (listener_ < 0)
        return;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    listener_ = -1;
    // The accept loop has ended: nobody adds to the lists any more.
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    for (auto& worker : workers_) worker.join();
    for (int fd : connections_) ::close(fd);
    connections_.clear();
    workers_.clear();
}

void PingPongServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // shut down
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connections_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void PingPongServer::serve(int fd) {
    std::string input;
    std::string output;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        input.append(buffer, static_cast<std::size_t>(n));
        // One reply per whole frame read, written together like the server
        // writes the replies it has at hand.
        std::size_t used = 0;
        protocol::wire::FrameView frame;
        while (protocol::wire::DecodeFrame(std::string_view(input).substr(used), UINT32_MAX,
                                           frame) == protocol::wire::FrameStatus::Complete) {
            used += frame.frameBytes;
            output += replyFrame_;
        }
        input.erase(0, used);
        std::size_t done = 0;
        while (done < output.size()) {
            const ssize_t w = ::write(fd, output.data() + done, output.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        output.clear();
    }
}

}  // namespace bench
