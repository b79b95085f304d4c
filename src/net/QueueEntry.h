#pragma once
// One entry of the receive or the reply queue: the connection and the
// envelope it names. Shared references keep both alive until the last holder,
// on whichever thread, lets go.

#include <cstddef>
#include <memory>

#include "net/ClientConnection.h"
#include "protocol/Command.h"

namespace net {

template <class Envelope>
struct QueueEntry {
    ConnectionPtr connection;
    mox::SharedPtr<Envelope> envelope;

    explicit operator bool() const { return envelope != nullptr; }
};

// The rest of a request that its lane handed off the lanes for a while (a
// login's password check); the lane that takes the request back finishes
// it. What it holds is the lanes' business.
struct RequestRest {
    virtual ~RequestRest() = default;
};

// A received entry is a request, or the news that its connection was lost.
// The loss travels in the same queue as the requests, so that the service
// thread logs the connection's users out in arrival order, between two
// commands, and never while one of them runs.
struct ReceivedEntry : QueueEntry<protocol::CCmdKorvaneRequest> {
    bool connectionLost = false;
    // Set: the request was begun and handed back (ReceiveQueue::Resume).
    std::shared_ptr<RequestRest> rest;

    explicit operator bool() const { return envelope != nullptr || connectionLost; }
};

// A reply entry says that a lane is done with one request of its
// connection: the reply, if the request has one, and the bytes the request
// held, so that the network thread can count the connection's requests in
// flight and give the bytes back. One entry per request.
struct ReplyEntry : QueueEntry<protocol::CCmdKorvaneReply> {
    bool requestFinished = false;
    std::size_t requestBytes = 0;  // of the finished request

    explicit operator bool() const { return envelope != nullptr || requestFinished; }
};

}  // namespace net
