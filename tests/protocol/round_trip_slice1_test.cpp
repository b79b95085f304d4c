// Round trips and truncations of the messages of one slice of the command
// list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, CommandListSlice1Of4) {
    roundtrip::forEachCommandMessage<0, 14>([]<class M>() { roundtrip::checkMessage<M>(); });
}

}  // namespace
