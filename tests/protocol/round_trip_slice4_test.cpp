// Round trips and truncations of the messages of one slice of the command
// list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, CommandListSlice4Of4) {
    roundtrip::forEachCommandMessage<41, 53>([]<class M>() { roundtrip::checkMessage<M>(); });
    static_assert(std::tuple_size_v<wire::CommandList> == 53, "every command is in one part");
    roundtrip::checkMessage<CCmdServerRegister>();
    roundtrip::checkMessage<CCmdServerFadeNotify>();
}

}  // namespace
