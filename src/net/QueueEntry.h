#pragma once
// One entry of the receive or the reply queue: the connection and the
// envelope it names. Shared references keep both alive until the last holder,
// on whichever thread, lets go.

#include "mox/Command.h"
#include "net/ClientConnection.h"

template <class Envelope>
struct QueueEntry {
    ConnectionPtr connection;
    mox::SharedPtr<Envelope> envelope;

    explicit operator bool() const { return envelope != nullptr; }
};

using ReceivedEntry = QueueEntry<CCmdKorvaneRequest>;
using ReplyEntry = QueueEntry<CCmdKorvaneReply>;
