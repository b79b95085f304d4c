#include "protocol/PeerServer.h"

#include <algorithm>

bool IsRegisteredPeer(const PeerServerInfo& info) {
    return std::any_of(info.server_id.begin(), info.server_id.end(),
                       [](uint8_t b) { return b != 0; });
}

bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info) {
    PeerServerInfo read;
    if (!wire::Decode(body, read))
        return false;
    info = std::move(read);
    return true;
}

std::string EncodeServerFadeNotify(const PeerServerInfo& info) {
    CCmdServerFadeNotify notice;
    notice.kind = info.kind;
    notice.server_id = info.server_id;
    notice.version = info.version;
    notice.server_name = info.server_name;
    notice.ip = info.ip;
    notice.port = info.port;
    return wire::Encode(notice);
}
