#pragma once
// Wall-clock time of the server: seconds since the epoch, read and written in
// the local time zone. The text form "YYYY-MM-DD HH:MM:SS" is the one every
// supported database reads as a date-time.

#include <cstdint>
#include <string_view>

#include "mox/String.h"

namespace mox {

// Seconds since the epoch, now.
int64_t time();
// The value a default-constructed Time holds, and the value convertFromString
// leaves behind when it cannot read its text: 0, the epoch.
int64_t getTimeBias();

// Calendar fields in local time. year is the full year, month 1..12,
// day 1..31, weekday 0 (Sunday)..6.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;
};

// A point in time with one-second resolution. A plain value; not shared
// between threads, so no locking.
class Time {
public:
    Time() : seconds_(getTimeBias()) {}
    explicit Time(int64_t seconds) : seconds_(seconds) {}
    static Time now() { return Time(time()); }

    int64_t seconds() const { return seconds_; }
    void setSeconds(int64_t seconds) { seconds_ = seconds; }
    Time& operator+=(int64_t seconds) {
        seconds_ += seconds;
        return *this;
    }
    friend Time operator+(Time t, int64_t seconds) { return t += seconds; }
    friend bool operator==(const Time&, const Time&) = default;

    LocalTime getLocalTime() const;

    // dateOnly false: "YYYY-MM-DD HH:MM:SS"; true: "YYYY-MM-DD". Local time.
    String_T convertToString(bool dateOnly = false) const;

    // Reads a local date "Y-M-D" or "Y/M/D" (month and day with one or two
    // digits), optionally followed by a blank or "T" and "H:M" or "H:M:S"
    // (with an optional fraction of a second, which is dropped). Blanks around
    // the text are ignored. A missing time means 00:00:00. Returns false for
    // anything else, including out-of-range fields such as "2022-02-30", and
    // then holds getTimeBias(); it never throws.
    bool convertFromString(std::string_view text);

private:
    int64_t seconds_;
};

}  // namespace mox
