#pragma once
// Command envelopes as they travel between the network thread and the service
// thread. The packager holds the encoded message bytes of the command.

#include <cstdint>
#include <memory>
#include <string>

namespace mox {

template <class T>
using SharedPtr = std::shared_ptr<T>;

// Head types on the wire.
enum HeadType : uint16_t {
    kHeadKorvaneRequest = 270,
    kHeadKorvaneReply = 271,
    kHeadServerFadeNotify = 531,
};

struct CCmdHead {
    uint16_t headType = 0;
};

}  // namespace mox

// A request: command id and the encoded request message.
struct CCmdKorvaneRequest : mox::CCmdHead {
    CCmdKorvaneRequest() { headType = mox::kHeadKorvaneRequest; }
    int32_t commandId = 0;
    std::string packager;
};

// A reply: the request's command id and the encoded reply message.
struct CCmdKorvaneReply : mox::CCmdHead {
    CCmdKorvaneReply() { headType = mox::kHeadKorvaneReply; }
    int32_t commandId = 0;
    std::string packager;
};
