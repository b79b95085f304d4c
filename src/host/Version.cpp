#include "host/Version.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace host {

std::string BuildStampFrom(const char* date, const char* time) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string fallback = std::string(date) + " " + time;

    char monthName[4] = {};
    int day = 0, year = 0;
    // %3s fills monthName with its terminator, and %d skips the extra blank before a one-digit
    // day.
    if (std::sscanf(date, "%3s %d %d", monthName, &day, &year) != 3)
        return fallback;
    // Zero-based index: Jul is 6, hence month + 1 below; 12 means no name matched.
    unsigned month = 0;
    while (month < 12 && std::strcmp(kMonths[month], monthName) != 0) ++month;
    if (month == 12)
        return fallback;

    using namespace std::chrono;
    year_month_day ymd{std::chrono::year(year), std::chrono::month(month + 1),
                       std::chrono::day(static_cast<unsigned>(day))};
    // Turns away dates such as Feb 30 before a weekday is computed from them.
    if (!ymd.ok())
        return fallback;
    weekday wd{sys_days(ymd)};

    char out[64];
    // c_encoding() counts from Sunday as 0, the order of kWeekdays.
    std::snprintf(out, sizeof out, "%s %s %2d %s %d", kWeekdays[wd.c_encoding()], kMonths[month],
                  day, time, year);
    return out;
}

// The moment this file was last compiled, which a clean build makes the
// build's own.
std::string BuildStamp() {
    return BuildStampFrom(__DATE__, __TIME__);
}

std::string VersionText() {
    return "1.0.0-" + BuildStamp();
}

}  // namespace host
