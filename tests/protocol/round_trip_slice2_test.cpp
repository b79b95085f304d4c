// Round trips and truncations of the messages of one slice of the command
// list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, CommandListSlice2Of4) {
    roundtrip::forEachCommandMessage<14, 28>([]<class M>() { roundtrip::checkMessage<M>(); });
}

}  // namespace
