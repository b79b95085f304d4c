// Round trips and truncations of the messages of commands 2-16, entries
// 0 to 13 of the command list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, Commands2To16) {
    roundtrip::forEachCommandMessage<0, 14>([]<class M>() { roundtrip::checkMessage<M>(); });
}

}  // namespace
