#pragma once
// The one budget of bytes that every connection's buffers draw on: partial
// frames, requests waiting for the service thread and replies not yet sent.
// A connection that cannot take what its next frame needs stops reading and
// waits in line; the budget calls back when bytes come free, and the waiting
// connections are tried again in the order they began to wait (those with a
// login first).
//
// Thread contract: network thread only.

#include <cstddef>
#include <functional>

namespace net {

class BufferBudget {
public:
    explicit BufferBudget(std::size_t limit) : limit_(limit) {}

    std::size_t limit() const { return limit_; }
    std::size_t used() const { return used_; }
    // A quarter of the budget is kept for connections over which a user has
    // logged in: clients that never log in cannot shut them out.
    std::size_t available(bool loggedIn) const {
        const std::size_t cap = loggedIn ? limit_ : limit_ - limit_ / 4;
        return used_ >= cap ? 0 : cap - used_;
    }

    // Takes bytes only when they fit.
    bool TryTake(std::size_t bytes, bool loggedIn) {
        if (bytes > available(loggedIn))
            return false;
        used_ += bytes;
        return true;
    }
    // Takes bytes that are already held and cannot be refused (a reply, a
    // frame already read); the budget may then be passed for a while.
    void Take(std::size_t bytes) { used_ += bytes; }
    void Give(std::size_t bytes) {
        used_ -= bytes < used_ ? bytes : used_;
        if (bytes > 0 && freed_)
            freed_();
    }

    // Called after every Give; set once by the owner.
    void SetFreedHook(std::function<void()> hook) { freed_ = std::move(hook); }

private:
    const std::size_t limit_;
    std::size_t used_ = 0;
    std::function<void()> freed_;
};

}  // namespace net
