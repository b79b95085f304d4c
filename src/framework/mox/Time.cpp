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

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool parse(std::string_view s, std::tm& tm) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);

    std::size_t pos = 0;
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!readNumber(s, pos, 4, year) || pos != 4)
        return false;
    if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/'))
        return false;
    char sep = s[pos++];
    if (!readNumber(s, pos, 2, month))
        return false;
    if (pos >= s.size() || s[pos++] != sep)
        return false;
    if (!readNumber(s, pos, 2, day))
        return false;

    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T')
            return false;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
        if (!readNumber(s, pos, 2, hour))
            return false;
        if (pos >= s.size() || s[pos++] != ':')
            return false;
        if (!readNumber(s, pos, 2, minute))
            return false;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!readNumber(s, pos, 2, second))
                return false;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                int fraction;
                std::size_t start = pos;
                while (readNumber(s, pos, 9, fraction)) {
                }
                if (pos == start)
                    return false;
            }
        }
        if (pos != s.size())
            return false;
    }

    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // let the zone rules decide
    return true;
}

}  // namespace

bool Time::convertFromString(std::string_view text) {
    std::tm tm{};
    seconds_ = getTimeBias();
    if (!parse(text, tm))
        return false;
    std::time_t t = std::mktime(&tm);
    // -1 is also one second in 1969, which no date of this server is.
    if (t == static_cast<std::time_t>(-1))
        return false;
    seconds_ = static_cast<int64_t>(t);
    return true;
}

}  // namespace mox
