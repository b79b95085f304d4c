#pragma once
// The time zone of the process's local time, named so that PostgreSQL can
// take it for a session: the database's date-times (LOCALTIMESTAMP) then
// agree with the server's clock, which dates the stock cut-off and the send
// numbers.

#include <string>
#include <vector>

namespace host {

// The names to try, best first, from TZ (nullptr when unset), the target of
// /etc/localtime ("" when it is no link) and the current offset from UTC in
// seconds (east positive): the zone's name when one is known (an IANA name or
// the POSIX rule TZ holds), and always last the current offset as a POSIX
// rule ("<+0800>-08:00"), which a server that knows no such name still takes
// (it keeps no daylight-saving change).
std::vector<std::string> TimeZoneNamesFrom(const char* tz, const std::string& localtimeTarget,
                                           long utcOffsetSeconds);

// The same for this process now.
std::vector<std::string> LocalTimeZoneNames();

}  // namespace host
