#pragma once
// Command envelopes as they travel between the network thread and the service
// thread, and the head types of every frame. One envelope type carries both
// directions; its head type says which one. The packager holds the encoded
// message bytes of the command.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mox/SharedPtr.h"

namespace protocol {

namespace wire {

// Head types on the wire.
enum HeadType : uint16_t {
    kHeadKorvaneRequest = 270,
    kHeadKorvaneReply = 271,
    kHeadServerFadeNotify = 531,  // body CCmdServerFadeNotify
    kHeadServerRegister = 532,    // body CCmdServerRegister
};

}  // namespace wire

// A command: its id and its encoded message.
struct CCmdKorvaneEnvelope {
    uint16_t headType = 0;
    int32_t commandId = 0;
    std::string packager;
};

// A request, client to server.
struct CCmdKorvaneRequest : CCmdKorvaneEnvelope {
    CCmdKorvaneRequest() { headType = wire::kHeadKorvaneRequest; }
    // Not 0: the frame had this many bytes, more than the connection may
    // send; only its command id was read, and the request is answered
    // "请求过大" without running its handler.
    std::size_t oversizedBytes = 0;
};

// A reply, server to client, under the request's command id.
struct CCmdKorvaneReply : CCmdKorvaneEnvelope {
    CCmdKorvaneReply() { headType = wire::kHeadKorvaneReply; }
};

}  // namespace protocol
