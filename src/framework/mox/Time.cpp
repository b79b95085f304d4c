/*
 * Converts between epoch seconds, calendar fields and date-time text. parseDateTime() is the one
 * gate for text: canonicalDateTime(), rangeEndAfterDay() and Time::convertFromString() all start
 * with it and give up when it does. Only getLocalTime() and convertFromString() consult the local
 * time zone, through localtime_r and mktime; the rest is calendar arithmetic on the fields.
 */
#include "mox/Time.h"

#include <cctype>
#include <ctime>

namespace mox {

int64_t time() {
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t getTimeBias() {
    return 0;
}

LocalTime Time::getLocalTime() const {
    std::time_t t = static_cast<std::time_t>(seconds_);
    std::tm tm{};
    LocalTime out;
    // A value the C library cannot convert comes back as the field defaults, 1970-01-01 00:00:00.
    if (!localtime_r(&t, &tm))
        return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    return out;
}

String_T Time::convertToString(bool dateOnly) const {
    LocalTime lt = getLocalTime();
    if (dateOnly)
        return String_T::printf("%04d-%02d-%02d", lt.year, lt.month, lt.day);
    return String_T::printf("%04d-%02d-%02d %02d:%02d:%02d", lt.year, lt.month, lt.day, lt.hour,
                            lt.minute, lt.second);
}

namespace {

// Reads 1..maxDigits digits at pos; false when there is none.
bool readNumber(std::string_view s, std::size_t& pos, int maxDigits, int& value) {
    // Stopping at maxDigits keeps the value small enough for an int and leaves surplus digits for
    // the caller to trip over: in "2026-123-01" the month reads as 12 and the 3 then fails the
    // separator test.
    int digits = 0;
    value = 0;
    while (pos < s.size() && digits < maxDigits &&
           std::isdigit(static_cast<unsigned char>(s[pos]))) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m indexes the table, so it must be 1..12 already; parseDateTime() tests the month before it
// calls this.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), so calendar steps need no time zone.
int64_t daysFromCivil(int y, int m, int d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
    // 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int weekdayOf(int y, int m, int d) {
    // The remainder takes the sign of the dividend, hence the correction for early dates:
    // 1969-12-27 is day -5, which gives -1 and then 6, a Saturday.
    const int64_t w = (daysFromCivil(y, m, d) + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The time of day after the date: H:M or H:M:S, an optional fraction.
bool parseTimeOfDay(std::string_view s, std::size_t& pos, LocalTime& t) {
    if (!readNumber(s, pos, 2, t.hour) || pos >= s.size() || s[pos++] != ':' ||
        !readNumber(s, pos, 2, t.minute))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!readNumber(s, pos, 2, t.second))
            return false;
        // A fraction may follow seconds but not bare minutes, and the point needs at least one
        // digit after it, so "9:05:00." is rejected.
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            const std::size_t start = pos;
            while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
            if (pos == start)
                return false;
        }
    }
    return true;
}

}  // namespace

std::optional<LocalTime> parseDateTime(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);

    LocalTime t;
    t.hour = t.minute = t.second = 0;
    std::size_t pos = 0;
    // Leading blanks are gone by now, so pos is the number of year digits; a short year such as
    // "26-1-1" stops at 2 and is refused.
    if (!readNumber(s, pos, 4, t.year) || pos != 4)
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/'))
        return std::nullopt;
    const char sep = s[pos++];
    if (!readNumber(s, pos, 2, t.month) || pos >= s.size() || s[pos++] != sep ||
        !readNumber(s, pos, 2, t.day))
        return std::nullopt;

    if (pos < s.size()) {
        if (s[pos] == 'T')
            ++pos;
        else if (isBlank(s[pos]))
            while (pos < s.size() && isBlank(s[pos])) ++pos;
        else
            return std::nullopt;
        // Once anything follows the date, a full time must follow and reach the end of the text:
        // "2026-12-05T" and "2026-12-05 9:05x" both fail here.
        if (!parseTimeOfDay(s, pos, t) || pos != s.size())
            return std::nullopt;
    }

    if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month))
        return std::nullopt;
    // No lower bounds are needed because readNumber() takes no sign. A leap second written as 60
    // is refused.
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    t.weekday = weekdayOf(t.year, t.month, t.day);
    return t;
}

String_T formatDateTime(const LocalTime& t) {
    return String_T::printf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                            t.minute, t.second);
}

std::optional<String_T> canonicalDateTime(std::string_view text) {
    auto t = parseDateTime(text);
    if (!t)
        return std::nullopt;
    // Padding gives different spellings one form: "2026/12/5 9:05" becomes "2026-12-05 09:05:00".
    return formatDateTime(*t);
}

std::optional<String_T> rangeEndAfterDay(std::string_view text) {
    auto t = parseDateTime(text);
    if (!t)
        return std::nullopt;
    LocalTime next;
    next.hour = next.minute = next.second = 0;
    // The month length includes the leap day: 2028-02-28 steps to 2028-02-29, while 2026-02-28
    // fails this test and moves on to 2026-03-01.
    if (t->day < daysInMonth(t->year, t->month)) {
        next.year = t->year;
        next.month = t->month;
        next.day = t->day + 1;
    } else if (t->month < 12) {
        next.year = t->year;
        next.month = t->month + 1;
        next.day = 1;
    } else {
        next.year = t->year + 1;
        next.month = 1;
        next.day = 1;
    }
    next.weekday = (t->weekday + 1) % 7;
    return formatDateTime(next);
}

bool Time::convertFromString(std::string_view text) {
    // Reset first, so that each failing return below leaves the bias value and not the previous
    // time.
    seconds_ = getTimeBias();
    auto fields = parseDateTime(text);
    if (!fields)
        return false;
    std::tm tm{};
    tm.tm_year = fields->year - 1900;
    tm.tm_mon = fields->month - 1;
    tm.tm_mday = fields->day;
    tm.tm_hour = fields->hour;
    tm.tm_min = fields->minute;
    tm.tm_sec = fields->second;
    tm.tm_isdst = -1;  // let the zone rules decide
    std::time_t t = std::mktime(&tm);
    // -1 is also one second in 1969, which no date of this server is.
    if (t == static_cast<std::time_t>(-1))
        return false;
    seconds_ = static_cast<int64_t>(t);
    return true;
}

}  // namespace mox
