#pragma once
// What the service lanes may know of a client connection. The network
// thread owns the socket; the lanes read these facts, record a login, and
// hand replies back through the reply queue.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/Command.h"

namespace net {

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

    // Network thread: a lane is done with a request of this connection.
    // Sends reply (none: nothing to send) unless the connection has closed,
    // and gives back the requestBytes the request held (0: it held none).
    // False when a reply was dropped because the connection had closed.
    virtual bool Deliver(const protocol::CCmdKorvaneReply* reply, std::size_t requestBytes) {
        (void)requestBytes;
        return reply == nullptr || isOpen();
    }

    // Set on a lane once a user has logged in over the connection; read by the network thread,
    // which lets such a connection send larger frames. Never cleared: the connection stays trusted
    // as far as its framing goes.
    void MarkLoggedIn() { loggedIn_.store(true, std::memory_order_release); }
    bool HasLogin() const { return loggedIn_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> loggedIn_{false};
};

using ConnectionPtr = std::shared_ptr<ClientConnection>;

}  // namespace net
