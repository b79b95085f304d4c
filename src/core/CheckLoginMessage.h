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
#include "mox/Time.h"
#include "protocol/LoginMessages.h"

namespace core {

class LoginThrottle;

// repertory receives the user's warehouse id (0 when not read). throttle is
// the server's count of failed logins; none: logins are not limited.
void CheckLoginMessage(CommandContext& ctx, LoginThrottle* throttle,
                       const protocol::KV_Login_Requst& request, protocol::KV_Login_Reply& reply,
                       int32_t& repertory, mox::String_T& errorText);

// Command 2's family, built by the host with the count of failed logins that
// every lane shares.
class LoginHandler {
public:
    explicit LoginHandler(LoginThrottle* throttle) : throttle_(throttle) {}

    void CheckLoginMessage(CommandContext& ctx, const protocol::KV_Login_Requst& request,
                           protocol::KV_Login_Reply& reply, int32_t& repertory,
                           mox::String_T& errorText) const {
        core::CheckLoginMessage(ctx, throttle_, request, reply, repertory, errorText);
    }

private:
    LoginThrottle* const throttle_;
};

// Whether two times agree in their local year, month, day and hour; minutes
// and seconds do not matter.
bool SameLocalHour(const mox::Time& a, const mox::Time& b);

}  // namespace core
