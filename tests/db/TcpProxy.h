#pragma once
// A TCP forwarder between a test's database session and the PostgreSQL
// server, which breaks the connections it carries at a chosen moment: it cuts
// one when the server's answer holds a marker (the answer is not passed on),
// or freezes those open now so that nothing more passes either way, as with a
// peer that went silent without closing.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dbtest {

class TcpProxy {
public:
    explicit TcpProxy(uint16_t targetPort) : target_(targetPort) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 16);
        socklen_t length = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        if (pipe(wake_) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~TcpProxy() {
        stop_ = true;
        if (write(wake_[1], "x", 1) < 0) {
        }
        thread_.join();
        for (auto& p : pairs_) closePair(p);
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }

    uint16_t port() const { return port_; }

    // The next server answer that contains marker is dropped and its
    // connection closed on both sides.
    void cutAnswerContaining(const std::string& marker) {
        std::lock_guard lock(mutex_);
        marker_ = marker;
    }
    // The connections open now pass nothing more; new ones work.
    void freezeOpenConnections() {
        std::lock_guard lock(mutex_);
        for (auto& p : pairs_) p.frozen = true;
    }

private:
    struct Pair {
        int client = -1, server = -1;
        bool frozen = false;
    };

    static void closePair(Pair& p) {
        if (p.client >= 0)
            close(p.client);
        if (p.server >= 0)
            close(p.server);
        p.client = p.server = -1;
    }

    static bool sendAll(int fd, const char* data, ssize_t n) {
        while (n > 0) {
            ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            n -= sent;
        }
        return true;
    }

    void accept1() {
        int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(target_);
        if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(client);
            close(server);
            return;
        }
        std::lock_guard lock(mutex_);
        pairs_.push_back({client, server, false});
    }

    // One chunk from one side; false when the pair is done.
    bool forward(Pair& p, bool fromServer) {
        char buf[65536];
        ssize_t n = recv(fromServer ? p.server : p.client, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (fromServer) {
            std::lock_guard lock(mutex_);
            if (!marker_.empty() && std::string(buf, n).find(marker_) != std::string::npos) {
                marker_.clear();
                return false;
            }
        }
        return sendAll(fromServer ? p.client : p.server, buf, n);
    }

    void run() {
        while (!stop_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            std::vector<std::size_t> owners;
            {
                std::lock_guard lock(mutex_);
                for (std::size_t i = 0; i < pairs_.size(); ++i) {
                    if (pairs_[i].client < 0 || pairs_[i].frozen)
                        continue;
                    fds.push_back({pairs_[i].client, POLLIN, 0});
                    fds.push_back({pairs_[i].server, POLLIN, 0});
                    owners.push_back(i);
                }
            }
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            if (fds[1].revents)
                accept1();
            for (std::size_t k = 0; k < owners.size(); ++k) {
                Pair copy;
                {
                    std::lock_guard lock(mutex_);
                    copy = pairs_[owners[k]];
                }
                if (copy.frozen)
                    continue;
                bool alive = true;
                if (fds[2 + 2 * k].revents)
                    alive = forward(copy, false);
                if (alive && fds[3 + 2 * k].revents)
                    alive = forward(copy, true);
                if (!alive) {
                    std::lock_guard lock(mutex_);
                    closePair(pairs_[owners[k]]);
                }
            }
        }
    }

    uint16_t target_;
    uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Pair> pairs_;
    std::string marker_;
    std::thread thread_;
};

}  // namespace dbtest
