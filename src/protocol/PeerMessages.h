#pragma once
// Bodies of the two peer-server frames: the registration a peer server sends
// about itself and the notice the other connections get when it is lost.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"

namespace protocol {

// Head type 531: sent to every other connection when a registered peer server
// is lost.
struct CCmdServerFadeNotify {
    uint8_t kind = 0;
    wire::Id16 server_id{};
    mox::String_T version;
    mox::String_T server_name;
    mox::String_T ip;
    uint16_t port = 0;

    KORVANE_FIELDS(CCmdServerFadeNotify, kind, server_id, version, server_name, ip, port)
};

// Head type 532: a connection registers itself as a peer server. time_ms is
// the sender's clock when it signed (milliseconds since 1970-01-01 00:00
// UTC); proof is the Base64 HMAC-SHA1, under the shared peer secret, of the
// body's bytes before the proof field (see PeerRegistrationSignedBytes).
struct CCmdServerRegister {
    uint8_t kind = 0;
    wire::Id16 server_id{};
    mox::String_T server_name;
    mox::String_T ip;
    uint16_t port = 0;
    mox::String_T version;
    int64_t time_ms = 0;
    mox::String_T proof;

    KORVANE_FIELDS(CCmdServerRegister, kind, server_id, server_name, ip, port, version, time_ms,
                   proof)
};

}  // namespace protocol
