// The names a PostgreSQL session is given for the server's local time zone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/LocalTimeZone.h"

namespace {

using Names = std::vector<std::string>;

TEST(LocalTimeZone, TheZoneByNameThenTheOffsetAsAPosixRule) {
    struct Case {
        const char* what;
        const char* tz;  // nullptr: unset
        std::string localtimeTarget;
        long offsetSeconds;
        Names names;
    };
    const Case cases[] = {
        {"the link of /etc/localtime",
         nullptr,
         "/usr/share/zoneinfo/Asia/Shanghai",
         8 * 3600,
         {"Asia/Shanghai", "<+0800>-08:00"}},
        {"a relative link",
         nullptr,
         "../usr/share/zoneinfo/Europe/Berlin",
         3600,
         {"Europe/Berlin", "<+0100>-01:00"}},
        {"TZ wins over the link",
         "America/St_Johns",
         "/usr/share/zoneinfo/Etc/UTC",
         -12600,
         {"America/St_Johns", "<-0330>+03:30"}},
        {"TZ with a colon", ":Asia/Kathmandu", "", 20700, {"Asia/Kathmandu", "<+0545>-05:45"}},
        {"TZ naming a zone file",
         "/usr/share/zoneinfo/Asia/Tokyo",
         "",
         9 * 3600,
         {"Asia/Tokyo", "<+0900>-09:00"}},
        {"TZ as a POSIX rule", "CST-8", "", 8 * 3600, {"CST-8", "<+0800>-08:00"}},
        {"an empty TZ is UTC",
         "",
         "/usr/share/zoneinfo/Asia/Shanghai",
         0,
         {"UTC", "<+0000>-00:00"}},
        {"TZ naming a file elsewhere", "/etc/myzone", "", -5 * 3600, {"<-0500>+05:00"}},
        {"no link, no TZ", nullptr, "", 0, {"<+0000>-00:00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::TimeZoneNamesFrom(c.tz, c.localtimeTarget, c.offsetSeconds), c.names)
            << c.what;
}

}  // namespace
