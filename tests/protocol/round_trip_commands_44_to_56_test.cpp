// Round trips and truncations of the messages of commands 44-56, entries
// 41 to 52 of the command list, and of the peer-server frames (see
// RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, Commands44To56) {
    roundtrip::forEachCommandMessage<41, 53>([]<class M>() { roundtrip::checkMessage<M>(); });
    static_assert(std::tuple_size_v<protocol::wire::CommandList> == 53,
                  "every command is in one part");
    roundtrip::checkMessage<protocol::CCmdServerRegister>();
    roundtrip::checkMessage<protocol::CCmdServerFadeNotify>();
}

}  // namespace
