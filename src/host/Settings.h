#pragma once
// Settings and paths. The INI file lies next to the executable and carries its
// name; every read opens the file anew (nothing is cached), and the server
// never writes it.

#include <cstdint>
#include <span>
#include <string>

#include "mox/String.h"

// One setting the server reads. kSettings lists them all; README's table is
// this list.
struct SettingInfo {
    const char* section;
    const char* key;
    const char* type;          // "text" or "integer"
    const char* defaultValue;  // as written in the INI file; "" for none
    const char* meaning;
};

std::span<const SettingInfo> AllSettings();

// Full path of the INI file: the executable's path with the extension of its
// file name replaced by ".ini", or ".ini" appended when the file name has no
// "." (a "." in a directory name is not an extension). Computed once.
const std::string& GetIniPath();
// The rule behind GetIniPath, for any executable path.
std::string IniPathFor(const std::string& executablePath);

// Private-profile lookups: section and key compare without case; a missing
// file, section or key gives the default; a text is cut to 258 code points.
mox::String_T ReadIniString(const char* section, const char* key, const char* defaultValue);
int ReadIniInt(const char* section, const char* key, int defaultValue);
// The same lookups against a given file (used by the two above and by tests).
mox::String_T ReadIniStringFrom(const std::string& iniPath, const char* section, const char* key,
                                const char* defaultValue);
int ReadIniIntFrom(const std::string& iniPath, const char* section, const char* key,
                   int defaultValue);

// Directory of the executable, no trailing "/".
std::string GetModuleDirectory();
// Monotonic milliseconds as an unsigned 32-bit counter that wraps after about
// 49.7 days; callers take differences in unsigned 32-bit arithmetic.
uint32_t GetMilliseconds();

// Path of the data-link file from the value of Database/Ostrel: a value that
// starts with "/" or contains ":" is used unchanged, any other non-empty value
// is joined to the work directory with "/", an empty one gives
// work directory + "/Ostrel.udl".
std::string DataLinkPathFor(const std::string& value, const std::string& workDirectory);
std::string DataLinkPath();

// Listening address: Korvane Server/IP, the host name when missing or empty.
std::string ListenAddress();
// Korvane Server/Port, its low 16 bits.
uint16_t ListenPort();
// The same two against a given file.
std::string ListenAddressFrom(const std::string& iniPath);
uint16_t ListenPortFrom(const std::string& iniPath);
std::string HostName();
