#pragma once
// A budget of log lines per subject (a connection number): at most a given
// number of lines per interval are written, the rest are counted and told in
// one line once the interval is over: "N more lines of connection C in the
// last second". A client that may talk without a login then cannot fill the
// log, whatever it sends.
//
// A Scope puts every line that its thread logs, from wherever it comes,
// under the budget of one subject while it lives.
//
// Thread contract: admit() and reportHeldBack() from any thread (one lock);
// a Scope on the thread whose lines it covers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include "mox/ThreadAnnotations.h"

namespace mox {

class LogBudget {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LogBudget(uint32_t linesPerInterval,
                       std::chrono::milliseconds interval = std::chrono::seconds(1),
                       Clock clock = {});

    // True when one more line of subject may be written now; otherwise the
    // line is counted. An interval that ended with lines held back is told
    // first.
    bool admit(uint32_t subject) EXCLUDES(mutex_);
    // Tells the counts of every interval that is over, and forgets them.
    void reportHeldBack() EXCLUDES(mutex_);
    // Subjects in their interval now (for tests of the bound).
    std::size_t tracked() const EXCLUDES(mutex_);

    class Scope {
    public:
        // budget null: no budget (the lines are written as they come).
        Scope(LogBudget* budget, uint32_t subject);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // The lines from here on are written as they come.
        void release();

    private:
        bool active_ = false;
    };

    // mox::Log: true when the calling thread's line is to be written.
    static bool AdmitOnThisThread();

private:
    struct Window {
        std::chrono::steady_clock::time_point end;
        uint32_t written = 0;
        uint64_t heldBack = 0;
    };
    std::chrono::steady_clock::time_point now() const;
    static void tell(uint32_t subject, uint64_t heldBack);

    const uint32_t linesPerInterval_;
    const std::chrono::milliseconds interval_;
    const Clock clock_;
    mutable Mutex mutex_;
    std::map<uint32_t, Window> windows_ GUARDED_BY(mutex_);
};

}  // namespace mox
