#pragma once
// Command 2: checks the client's clock, then the account and password, and
// refuses a user who is logged in already. The dispatcher records the login
// when errorText ends up empty.
//
// On a service lane. When the context offers a place for work off the lanes
// (CommandContext::offLane) and the check costs a hash, the handler puts the
// password checks there and returns with the login undecided: the work's
// Finish, on a lane, ends it. Otherwise it checks on the lane.

#include <cstdint>

#include "core/CommandContext.h"
#include "protocol/LoginMessages.h"
#include "mox/Time.h"

namespace core {

// repertory receives the user's warehouse id (0 when not read).
void CheckLoginMessage(CommandContext& ctx, const KV_Login_Requst& request, KV_Login_Reply& reply,
                       int32_t& repertory, mox::String_T& errorText);

// Whether two times agree in their local year, month, day and hour; minutes
// and seconds do not matter.
bool SameLocalHour(const mox::Time& a, const mox::Time& b);

}  // namespace core
