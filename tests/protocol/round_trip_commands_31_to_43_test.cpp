// Round trips and truncations of the messages of commands 31-43, entries
// 28 to 40 of the command list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, Commands31To43) {
    roundtrip::forEachCommandMessage<28, 41>([]<class M>() { roundtrip::checkMessage<M>(); });
}

}  // namespace
