#pragma once
// Repeated warnings about one connection: a flood of bad requests must not
// turn into a flood of log lines. For each subject (a connection number) and
// kind, one line is written per interval; the others are held back and
// counted. The count is told with the next line written for that subject and
// kind (" (N more in the last second)"), or by reportHeldBack() once the
// interval is over and no line came to carry it.
//
// Not thread-safe: each thread that logs such warnings keeps its own.

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mox {

class LogThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The subject of warnings that concern no connection (the listener).
    static constexpr uint32_t kNoSubject = 0;

    explicit LogThrottle(std::chrono::milliseconds interval = std::chrono::seconds(1),
                         Clock clock = {});

    // kind names the repetition ("requests dropped at the receive bound")
    // and must be a text of static storage: it is kept by reference.
    // True when this occurrence is to be written; heldBack is then the
    // number held back since the line before it.
    bool admit(uint32_t subject, std::string_view kind, uint64_t& heldBack);

    struct HeldBack {
        uint32_t subject;
        std::string_view kind;
        uint64_t count;
    };
    // Forgets every subject and kind whose interval is over; returns those
    // that held lines back, whose counts no line has told yet.
    std::vector<HeldBack> expire();

    // Writes the warning through mox::Log unless it is held back; after held
    // back ones it ends with " (N more in the last second)".
    void warning(uint32_t subject, std::string_view kind, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    void vwarning(uint32_t subject, std::string_view kind, const char* fmt, va_list args);
    // expire(), then one warning for each count it returns:
    // "<kind> on connection S: N more in the last second".
    void reportHeldBack();

    // Subjects and kinds in their interval now (for tests of the bound).
    std::size_t tracked() const { return windows_.size(); }
    // When the first interval now running is over; time_point::max() when
    // none runs.
    std::chrono::steady_clock::time_point nextEnd() const;

    // " (N more in the last second)", or "" for none.
    static std::string HeldBackSuffix(uint64_t heldBack);

private:
    struct Window {
        std::chrono::steady_clock::time_point end;
        uint64_t heldBack = 0;
    };

    std::chrono::steady_clock::time_point now() const;

    std::chrono::milliseconds interval_;
    Clock clock_;
    std::map<std::pair<uint32_t, std::string_view>, Window> windows_;
};

}  // namespace mox
