#pragma once
// Work a handler hands off the service lanes (a login's password checks),
// and the rest of the handler, which runs on a lane once the work is done.
// A handler may hand off only when its context offers a place for it
// (CommandContext::offLane); otherwise it does the work itself.
//
// Thread contract: Run on a thread of the password check pool (or on the
// lane itself, at a stop), then Finish on a lane, never both at once. A
// Finish without a Run means the work was not taken (the pool's queue was
// full): the handler answers without it.

namespace core {

struct CommandCall;

class OffLaneWork {
public:
    virtual ~OffLaneWork() = default;
    virtual void Run() = 0;
    // Fills call as the command's run would have; call.ctx is the context of
    // the lane that finishes, which need not be the lane that began.
    virtual void Finish(CommandCall& call) = 0;
};

}  // namespace core
