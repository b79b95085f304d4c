#pragma once
// The yardstick of the load benchmark: a minimal TCP server on 127.0.0.1 that
// answers every frame it reads with one fixed reply frame at once, with no
// work in between. Measured with the same client, the same frame sizes and
// the same number of requests in flight as the real server, it shows what
// the loopback and the client cost alone.
//
// Thread contract: start() and stop() on one thread; each connection is
// served by a thread of its own, all joined by stop().

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class PingPongServer {
public:
    explicit PingPongServer(std::string replyFrame) : replyFrame_(std::move(replyFrame)) {}
    ~PingPongServer() { stop(); }
    PingPongServer(const PingPongServer&) = delete;
    PingPongServer& operator=(const PingPongServer&) = delete;

    // Listens on a free port; false when that failed.
    bool start();
    uint16_t port() const { return port_; }
    void stop();

private:
    void acceptLoop();
    void serve(int fd);

    const std::string replyFrame_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    // Written by the accept loop only, read by stop() once it has ended.
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
};

}  // namespace bench
