#include "host/LocalTimeZone.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace host {

namespace {

// "/usr/share/zoneinfo/Asia/Shanghai" -> "Asia/Shanghai"; "" for a path
// outside a zoneinfo folder.
std::string ZoneOfPath(const std::string& path) {
    static const std::string kFolder = "zoneinfo/";
    const auto at = path.rfind(kFolder);
    return at == std::string::npos ? std::string() : path.substr(at + kFolder.size());
}

// Holds for 0 to 99 only; OffsetRule keeps both of its values in that range.
std::string TwoDigits(long n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string OffsetRule(long seconds) {
    // The sign is taken off before dividing, so hours and minutes are both positive. -12600
    // seconds is 210 minutes west and gives "<-0330>+03:30".
    const bool east = seconds >= 0;
    const long minutes = (east ? seconds : -seconds) / 60;
    const std::string hh = TwoDigits(minutes / 60 % 100);
    const std::string mm = TwoDigits(minutes % 60);
    // POSIX counts west of Greenwich positive: the sign is turned round.
    return std::string("<") + (east ? '+' : '-') + hh + mm + ">" + (east ? '-' : '+') + hh + ":" +
           mm;
}

}  // namespace

std::vector<std::string> TimeZoneNamesFrom(const char* tz, const std::string& localtimeTarget,
                                           long utcOffsetSeconds) {
    std::string name;
    if (tz) {
        std::string value = tz;
        // POSIX lets TZ start with a colon, which is not part of the name.
        if (!value.empty() && value.front() == ':')
            value.erase(0, 1);
        if (value.empty())
            name = "UTC";  // what the C library makes of an empty TZ
        else if (value.front() == '/')
            name = ZoneOfPath(value);
        else
            name = value;
    } else {
        name = ZoneOfPath(localtimeTarget);
    }
    std::vector<std::string> names;
    if (!name.empty())
        names.push_back(name);
    names.push_back(OffsetRule(utcOffsetSeconds));
    return names;
}

std::vector<std::string> LocalTimeZoneNames() {
    char target[4096];
    // readlink adds no terminator, so the string is built from n; it returns -1 when the path is
    // no link, which leaves the target empty.
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return TimeZoneNamesFrom(std::getenv("TZ"),
                             n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "",
                             local.tm_gmtoff);
}

}  // namespace host
