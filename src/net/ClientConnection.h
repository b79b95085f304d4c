#pragma once
// What the service thread may know of a client connection. The network
// thread owns the socket; the service thread only reads these two facts and
// hands replies back through the reply queue.

#include <cstdint>
#include <memory>

class ClientConnection {
public:
    virtual ~ClientConnection() = default;
    // Given at accept time from a counter and never given again while the
    // process lives, so a closed connection's logged-in users can never pass
    // to the connection accepted next. Safe to call from any thread.
    virtual uint32_t connectionNumber() const = 0;
    // False once the socket has been closed. Safe to call from any thread.
    virtual bool isOpen() const = 0;
};

using ConnectionPtr = std::shared_ptr<ClientConnection>;
