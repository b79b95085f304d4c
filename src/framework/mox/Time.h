#pragma once
// Wall-clock time of the server: seconds since the epoch, read and written in
// the local time zone. The text form "YYYY-MM-DD HH:MM:SS" is the one every
// supported database reads as a date-time.

#include <cstdint>
#include <optional>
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

    // Reads a local date-time in the forms parseDateTime accepts. Returns
    // false for anything else and then holds getTimeBias(); it never throws.
    bool convertFromString(std::string_view text);

private:
    int64_t seconds_;
};

// Date-time texts as they enter a statement.
//
// Every date or date-time that is bound to a statement or stored in a column
// goes through canonicalDateTime first: SQLite keeps date-times as text and
// compares them as text, so only one spelling per instant keeps its ranges
// right, and the other databases then read the same values the same way.
//
// Accepted forms (blanks around the text are ignored):
//   date       Y-M-D or Y/M/D: a four-digit year, month and day with one or
//              two digits each, one separator throughout ("2026/12/1",
//              "2026-12-01"; not "2026-12/01")
//   date time  the date, one or more blanks or a single "T", then H:M or
//              H:M:S with one or two digits each, optionally a fraction of a
//              second, which is dropped ("2026/12/5 9:05", "2026-12-05T09:05:00")
// A missing time means 00:00:00. Rejected: anything else, trailing text, a
// year before 1900, fields out of range ("2026-13-01", "2026-02-30",
// "2026-12-05 24:00"). Plain calendar arithmetic, no time zone involved.

// The calendar fields of an accepted text (weekday filled in); nullopt
// otherwise.
std::optional<LocalTime> parseDateTime(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" of the fields.
String_T formatDateTime(const LocalTime& t);

// The canonical "YYYY-MM-DD HH:MM:SS" of an accepted text; nullopt otherwise.
std::optional<String_T> canonicalDateTime(std::string_view text);

// The exclusive end bound of a range whose last day is the day of text: the
// following day at 00:00:00, so that "column < bound" includes the last day
// whole whatever time of day text carries ("2026-12-31" and
// "2026-12-31 15:00" both give "2027-01-01 00:00:00"). nullopt when text is
// not accepted.
std::optional<String_T> rangeEndAfterDay(std::string_view text);

}  // namespace mox
