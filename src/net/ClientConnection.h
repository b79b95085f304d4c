#pragma once
// What the service thread may know of a client connection. The network
// thread owns the socket; the service thread reads these facts, records a
// login, and hands replies back through the reply queue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class ClientConnection {
public:
    virtual ~ClientConnection() = default;
    // Given at accept time from a counter and never given again while the
    // process lives, so a closed connection's logged-in users can never pass
    // to the connection accepted next. Safe to call from any thread.
    virtual uint32_t connectionNumber() const = 0;
    // False once the socket has been closed. Safe to call from any thread.
    virtual bool isOpen() const = 0;
    // The client's address and port, fixed at accept time; empty when not
    // known. Safe to call from any thread.
    virtual std::string peerAddress() const { return {}; }

    // Set on the service thread once a user has logged in over the
    // connection; read by the network thread, which lets such a connection
    // send larger frames. Never cleared: the connection stays trusted as far
    // as its framing goes.
    void MarkLoggedIn() { loggedIn_.store(true, std::memory_order_release); }
    bool HasLogin() const { return loggedIn_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> loggedIn_{false};
};

using ConnectionPtr = std::shared_ptr<ClientConnection>;
