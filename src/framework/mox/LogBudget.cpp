/*
 * Caps log lines per subject with one window of time each. A Scope parks a budget and a subject in
 * a thread-local slot; Log::write asks AdmitOnThisThread, which passes the line when the slot is
 * empty and otherwise asks admit. Held back lines are told by the subject's next admit after the
 * window ended or by reportHeldBack, whichever comes first. Both call tell after releasing the
 * mutex, because tell logs and so takes the log's own lock.
 */
#include "mox/LogBudget.h"

#include <vector>

#include "mox/Log.h"
#include "mox/String.h"

namespace mox {

namespace {

struct ThreadBudget {
    LogBudget* budget = nullptr;
    uint32_t subject = 0;
};
thread_local ThreadBudget current;

}  // namespace

LogBudget::LogBudget(uint32_t linesPerInterval, std::chrono::milliseconds interval, Clock clock)
    : linesPerInterval_(linesPerInterval), interval_(interval), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point LogBudget::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void LogBudget::tell(uint32_t subject, uint64_t heldBack) {
    // Written outside any budget, the summary itself is never held back.
    const ThreadBudget saved = current;
    current = {};
    String_T text;
    text.format("%llu more lines of connection %u in the last second",
                static_cast<unsigned long long>(heldBack), subject);
    Log::write(Log::Level::Warning, text);
    current = saved;
}

bool LogBudget::admit(uint32_t subject) {
    const auto at = now();
    uint64_t ended = 0;
    bool write = true;
    {
        MutexLock lock(mutex_);
        auto [it, fresh] = windows_.try_emplace(subject);
        Window& window = it->second;
        // A window starts with a line, and its end no longer belongs to it. With a limit of 3 and
        // one second, five lines from 0.0 to 0.4 s give written 3 and heldBack 2; a line at 1.0 s
        // takes the 2 into ended before the reset, then counts as the new window's first.
        if (fresh || at >= window.end) {
            ended = fresh ? 0 : window.heldBack;
            window = Window{at + interval_, 0, 0};
        }
        if (window.written < linesPerInterval_) {
            ++window.written;
        } else {
            ++window.heldBack;
            write = false;
        }
    }
    if (ended > 0)
        tell(subject, ended);
    return write;
}

void LogBudget::reportHeldBack() {
    std::vector<std::pair<uint32_t, uint64_t>> due;
    {
        const auto at = now();
        MutexLock lock(mutex_);
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (at < it->second.end) {
                ++it;
                continue;
            }
            if (it->second.heldBack > 0)
                due.emplace_back(it->first, it->second.heldBack);
            // Erased even with nothing held back, so subjects that fell silent do not pile up in
            // the map.
            it = windows_.erase(it);
        }
    }
    for (const auto& [subject, count] : due) tell(subject, count);
}

std::size_t LogBudget::tracked() const {
    MutexLock lock(mutex_);
    return windows_.size();
}

LogBudget::Scope::Scope(LogBudget* budget, uint32_t subject) {
    if (!budget)
        return;
    current = {budget, subject};
    active_ = true;
}

LogBudget::Scope::~Scope() {
    release();
}

void LogBudget::Scope::release() {
    // Without the active_ test, a Scope made with a null budget would clear a slot it never
    // filled.
    if (active_)
        current = {};
    active_ = false;
}

bool LogBudget::AdmitOnThisThread() {
    return !current.budget || current.budget->admit(current.subject);
}

}  // namespace mox
