#pragma once
// What the service thread may know of a client connection. The network
// thread owns the socket; the service thread only reads these two facts and
// hands replies back through the reply queue.

#include <cstdint>
#include <memory>

class ClientConnection {
public:
    virtual ~ClientConnection() = default;
    // The socket handle's value at accept time; stays set after close. It ties
    // a connection to its logged-in users. Safe to call from any thread.
    virtual uint32_t connectionNumber() const = 0;
    // False once the socket has been closed. Safe to call from any thread.
    virtual bool isOpen() const = 0;
};

using ConnectionPtr = std::shared_ptr<ClientConnection>;
