/*
 * Lets one warning per subject and kind through in an interval and counts the rest. admit decides
 * and hands out the count of the previous window, which vwarning appends to its text; expire
 * sweeps out the windows that are over, and reportHeldBack logs what it returns. A count is told
 * once, since admit resets it and expire erases it.
 */
#include "mox/LogThrottle.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>

#include "mox/Log.h"
#include "mox/String.h"

namespace mox {

LogThrottle::LogThrottle(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point LogThrottle::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool LogThrottle::admit(uint32_t subject, std::string_view kind, uint64_t& heldBack) {
    const auto at = now();
    // The key compares kind by its characters, so equal texts at different addresses share a
    // window.
    auto [it, fresh] = windows_.try_emplace({subject, kind});
    Window& window = it->second;
    if (!fresh && at < window.end) {
        ++window.heldBack;
        return false;
    }
    // With a one second interval, warnings at 0.0, 0.2 and 0.7 s write the first and raise
    // heldBack to 2; one at 1.3 s is written, hands out 2 and opens a window until 2.3 s.
    heldBack = fresh ? 0 : window.heldBack;
    window = Window{at + interval_, 0};
    return true;
}

std::vector<LogThrottle::HeldBack> LogThrottle::expire() {
    std::vector<HeldBack> due;
    const auto at = now();
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (at < it->second.end) {
            ++it;
            continue;
        }
        if (it->second.heldBack > 0)
            due.push_back(HeldBack{it->first.first, it->first.second, it->second.heldBack});
        it = windows_.erase(it);
    }
    return due;
}

std::string LogThrottle::HeldBackSuffix(uint64_t heldBack) {
    if (heldBack == 0)
        return {};
    return String_T::printf(" (%" PRIu64 " more in the last second)", heldBack);
}

void LogThrottle::warning(uint32_t subject, std::string_view kind, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vwarning(subject, kind, fmt, args);
    va_end(args);
}

void LogThrottle::vwarning(uint32_t subject, std::string_view kind, const char* fmt, va_list args) {
    uint64_t heldBack = 0;
    // A refused warning leaves before its text is formatted, so a repetition costs little more
    // than the map lookup.
    if (!admit(subject, kind, heldBack))
        return;
    String_T text;
    text.vformat(fmt, args);
    text += HeldBackSuffix(heldBack);
    Log::write(Log::Level::Warning, text);
}

std::chrono::steady_clock::time_point LogThrottle::nextEnd() const {
    auto first = std::chrono::steady_clock::time_point::max();
    // The map is ordered by subject and kind, not by end, hence the full walk. A window that is
    // over but not yet swept still counts, so the result can lie in the past.
    for (const auto& [key, window] : windows_) first = std::min(first, window.end);
    return first;
}

void LogThrottle::reportHeldBack() {
    for (const HeldBack& due : expire()) {
        // A string_view need not end in a zero byte, which %s requires.
        const std::string kind(due.kind);
        if (due.subject == kNoSubject)
            Log::warning("%s: %" PRIu64 " more in the last second", kind.c_str(), due.count);
        else
            Log::warning("%s on connection %u: %" PRIu64 " more in the last second", kind.c_str(),
                         due.subject, due.count);
    }
}

}  // namespace mox
