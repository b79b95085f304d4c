#pragma once
// Settings and paths. The INI file lies next to the executable and carries its
// name; the host reads it at start-up and hands plain option structs to the
// parts below it (net, db, the handlers' paths). The server never writes it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mox/String.h"
#include "protocol/Frame.h"
#include "stock/StockOptions.h"

// Every setting the server reads, one line each:
//   X(member, section, key, type, default, meaning)
// type is Text (mox::String_T), Integer (int) or Corrections (every key of
// the section with its integer value, in file order); the default is the value a
// missing file, section or key gives. ServerSettings has one member per line,
// ReadSettings fills them, and AllSettings() is this list, which README's
// settings table repeats row for row ("(none)" for an empty default).
// clang-format off
#define KORVANE_SETTINGS(X)                                                                        \
    X(serverName, "Setting", "ServerName", Text, "Korvane Server",                                  \
      "system name: the name of the systemd unit written by -install and removed by -uninstall")    \
    X(serviceUser, "Setting", "ServiceUser", Text, "",                                              \
      "account the systemd unit runs as; none: the owner of the work directory, never root "         \
      "unless this says root")                                                                      \
    X(serviceLanes, "Setting", "ServiceLanes", Integer, 8,                                          \
      "service lanes: threads that run requests side by side, each with its own database "          \
      "connection; 1 runs every request on one thread; below 1 taken as 1")                         \
    X(passwordCheckThreads, "Setting", "PasswordCheckThreads", Integer, 2,                          \
      "threads that check login passwords (scrypt, about 80 ms and 16 MiB each) off the service "   \
      "lanes; 1,024 logins may wait for them, more are refused unchecked; 0 checks them on the lanes") \
    X(listenIp, "Korvane Server", "IP", Text, "",                                                   \
      "address to listen on; missing or empty means the host name")                                 \
    X(listenPort, "Korvane Server", "Port", Integer, 8081,                                          \
      "TCP port, 1 to 65535; any other value stops the start with exit status 2")                   \
    X(maxFrameBytes, "Korvane Server", "MaxFrameBytes", Integer, KORVANE_DEFAULT_MAX_FRAME_BYTES,   \
      "largest request a logged-in client may send; a longer one is answered \"请求过大\" and the "   \
      "connection stays")                                                                           \
    X(maxFrameBytesBeforeLogin, "Korvane Server", "MaxFrameBytesBeforeLogin", Integer, 65536,       \
      "largest frame a connection may send until a user has logged in over it")                     \
    X(maxBufferedBytes, "Korvane Server", "MaxBufferedBytes", Integer, 268435456,                   \
      "bytes of partial frames, queued requests and unsent replies of all connections together")   \
    X(frameTimeoutSeconds, "Korvane Server", "FrameTimeoutSeconds", Integer, 30,                    \
      "seconds within which a frame must arrive whole once its first byte came")                    \
    X(maxInFlightPerConnection, "Korvane Server", "MaxInFlightPerConnection", Integer, 64,          \
      "requests of one connection queued and unanswered before its socket is no longer read")      \
    X(maxInFlightBeforeLogin, "Korvane Server", "MaxInFlightBeforeLogin", Integer, 4,              \
      "the same for a connection over which no user has logged in yet (never more than "            \
      "MaxInFlightPerConnection)")                                                                  \
    X(peerSecret, "Korvane Server", "PeerSecret", Text, "",                                         \
      "secret a peer server's registration proves; while empty every registration is refused; never logged") \
    X(failedLoginDelayMs, "Korvane Server", "FailedLoginDelayMs", Integer, 1000,                   \
      "milliseconds logins from a client address, or for an account, are refused unchecked after "  \
      "its 5th failed login; each further failure doubles it, up to 60 s")                        \
    X(maxOfRecvCmdQueue, "Database", "MaxOfRecvCmdQueue", Integer, 500,                             \
      "bound of the queue before the service lanes; while it is full no connection is read (nothing "\
      "read is dropped); below 1 taken as 1")                                                       \
    X(reattemptTime, "Database", "ReattemptTime", Integer, 60000,                                   \
      "milliseconds between reconnect attempts while the database is down")                         \
    X(ostrel, "Database", "Ostrel", Text, "Ostrel.udl",                                             \
      "data-link file; relative paths are taken from the work directory")                           \
    X(statementTimeoutMs, "Database", "StatementTimeoutMs", Integer, 30000,                         \
      "milliseconds a statement may take before it fails like any database failure; 0 for no limit") \
    X(importBatchRows, "Database", "ImportBatchRows", Integer, 1000, "orders an import (33) stores per transaction; less than 1 counts as 1") \
    X(busyTimeoutMs, "Database", "BusyTimeoutMs", Integer, 5000,                                    \
      "SQLite: milliseconds a write waits for the write lock of another lane's session")            \
    X(sqliteMapBytes, "Database", "SqliteMapBytes", Integer, 1073741824,                            \
      "SQLite: bytes of the database file read through a memory map, so that a lane reads the pages another lane's write made it drop where they lie; 0 reads every page with a system call") \
    X(mnsEndpoint, "Sms", "MnsEndpoint", Text, "",                                                  \
      "scheme and host of the MNS endpoint of the SMS topic, no trailing \"/\"")                    \
    X(mnsAccessKeyId, "Sms", "MnsAccessKeyId", Text, "", "access key id of the MNS account")        \
    X(mnsAccessKeySecret, "Sms", "MnsAccessKeySecret", Text, "", "access key secret; never logged") \
    X(signName, "Sms", "SignName", Text, "", "sign name under which the texts are sent")         \
    X(mnsMessageNamespace, "Sms", "MnsMessageNamespace", Text, "",                                  \
      "the MNS message namespace URI, the xmlns of the message; no built-in value")                 \
    X(smsConnectTimeoutSeconds, "Sms", "ConnectTimeoutSeconds", Integer, 1000,                      \
      "seconds a text message may take to connect to MNS")                                          \
    X(smsTimeoutSeconds, "Sms", "TimeoutSeconds", Integer, 1000,                                    \
      "seconds one text message may take in all")                                                   \
    X(smsQueueLimit, "Sms", "QueueLimit", Integer, 10000,                                           \
      "text messages waiting to be sent at most; a further one is dropped with a warning")  \
    X(logKeepDays, "Log", "KeepDays", Integer, 30,                                                  \
      "days the daily log files are kept, today's included; older ones are removed at start and at "\
      "each day change; 0 or less keeps every file")                                                 \
    X(logMaxFileMegabytes, "Log", "MaxFileMegabytes", Integer, 1024,                                \
      "largest size of one day's log file in MiB; past it a line says so and the rest of the day "    \
      "goes to standard output only; 0 or less: no limit")                                          \
    X(logStdout, "Log", "Stdout", Integer, 0,                                                       \
      "1: every log line also goes to standard output; 0: only when standard output is a terminal") \
    X(statusAddress, "Status", "Address", Text, "127.0.0.1",                                       \
      "address the read-only status page (/ and /metrics) listens on") \
    X(statusPort, "Status", "Port", Integer, 0,                                                     \
      "TCP port of the status page, 1 to 65535; 0 or empty turns it off; any other value stops the "  \
      "start with exit status 2")                                                                   \
    X(stockCorrections, "StockCorrections", "<item name>", Corrections, "",                         \
      "whole number added to the item's units added and on hand in the stock overview (command "    \
      "14); one line per item name; none when the section is missing or empty")
// clang-format on

namespace host {

namespace settings_detail {
using Text = mox::String_T;
using Integer = int;
using Corrections = stock::StockCorrections;
// How the list writes a default of each type.
template <class T>
struct Written {
    using Type = const char*;
};
template <>
struct Written<int> {
    using Type = int;
};
}  // namespace settings_detail

// The values of every setting, as read from one INI file.
struct ServerSettings {
#define KORVANE_SETTING_MEMBER(member, section, key, type, def, meaning) \
    settings_detail::type member;
    KORVANE_SETTINGS(KORVANE_SETTING_MEMBER)
#undef KORVANE_SETTING_MEMBER
    bool operator==(const ServerSettings&) const = default;
};

// The default of every setting as the list writes it, by member:
// SettingDefaults::maxFrameBytesBeforeLogin is the one place that says
// 65536. An option that falls back to a default takes it from here.
struct SettingDefaults {
#define KORVANE_SETTING_DEFAULT(member, section, key, kind, def, meaning) \
    static constexpr settings_detail::Written<settings_detail::kind>::Type member = def;
    KORVANE_SETTINGS(KORVANE_SETTING_DEFAULT)
#undef KORVANE_SETTING_DEFAULT
};

// Every setting at its default: what a missing INI file gives.
ServerSettings DefaultSettings();

// One entry of the list, for documents and checks.
struct SettingInfo {
    const char* section;
    const char* key;
    const char* type;          // "text" or "integer"
    const char* defaultValue;  // as written in the INI file; "" for none
    const char* meaning;
    bool anyKey;  // the section takes every key (one per item name)
};

std::span<const SettingInfo> AllSettings();

// Every setting from the INI file at iniPath, each with the lookup rules
// below; a missing file gives every default.
ServerSettings ReadSettings(const std::string& iniPath);

// Full path of the INI file: the executable's path with the extension of its
// file name replaced by ".ini", or ".ini" appended when the file name has no
// "." (a "." in a directory name is not an extension). Computed once.
const std::string& GetIniPath();
// The rule behind GetIniPath, for any executable path.
std::string IniPathFor(const std::string& executablePath);

// Private-profile lookups: section and key compare without case; a missing
// file, section or key gives the default; a text is cut to 258 code points.
mox::String_T ReadIniStringFrom(const std::string& iniPath, const char* section, const char* key,
                                const char* defaultValue);
// Every key of a section with its integer value, in file order; the first
// occurrence of a key (compared without case) wins.
stock::StockCorrections ReadIniIntSectionFrom(const std::string& iniPath, const char* section);
int ReadIniIntFrom(const std::string& iniPath, const char* section, const char* key,
                   int defaultValue);
// The same lookups over the bytes of an INI file already in memory: what the
// ones above give for a file of that content (an empty text reads like a
// missing file).
mox::String_T ReadIniStringIn(std::string_view iniText, const char* section, const char* key,
                              const char* defaultValue);
stock::StockCorrections ReadIniIntSectionIn(std::string_view iniText, const char* section);
int ReadIniIntIn(std::string_view iniText, const char* section, const char* key, int defaultValue);

// Directory of the executable, no trailing "/".
std::string GetModuleDirectory();
// The server's work directory, no trailing "/": the directory named by the
// environment variable KORVANE_WORKDIR when set and non-empty, otherwise the
// executable's directory. Logs, the instance lock and the data-link file
// live here; the host hands it to the parts below.
std::string GetWorkPath();

// Path of the data-link file from the value of Database/Ostrel: a value that
// starts with "/" or contains ":" is used unchanged, any other non-empty value
// is joined to the work directory with "/", an empty one gives
// work directory + "/Ostrel.udl".
std::string DataLinkPathFor(const std::string& value, const std::string& workDirectory);

std::string HostName();

// A line of the INI file that the reader cannot take and skips: a section
// header without "]" (the keys below it then count to the section before)
// or a line without "=". Line numbers start at 1.
struct IniLineProblem {
    int line;
    std::string reason;
};
std::vector<IniLineProblem> UnreadableIniLines(const std::string& iniPath);
std::vector<IniLineProblem> UnreadableIniLinesIn(std::string_view iniText);
// Lines that name a section or a key that is not in AllSettings(): a typo
// such as "Prot=18281" would otherwise leave the default in force unseen.
// A section not in the list is told once, at its header; its keys are not.
std::vector<IniLineProblem> UnknownIniSettings(const std::string& iniPath);
std::vector<IniLineProblem> UnknownIniSettingsIn(std::string_view iniText);

// Why the INI file at iniPath exists but cannot be read (a folder, no
// permission): "the settings file … cannot be read (Is a directory)"; empty
// when it is missing or readable. Read
// as a missing file, it would give every default, IP included, and the
// server would listen on the host's network address.
std::string UnreadableIniFile(const std::string& iniPath);

// Settings the server cannot run with, one error line each naming the key
// and the value as written: an INI file that cannot be read, a Port outside
// 1 to 65535 (Port=abc reads as 0), a [Status] Port outside 0 to 65535 or
// that is not a number. Empty when the server may start.
std::vector<std::string> RefusedSettings(const ServerSettings& settings,
                                         const std::string& iniPath);

}  // namespace host
