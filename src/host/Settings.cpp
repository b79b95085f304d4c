#include "host/Settings.h"

#include <ini.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <mutex>

#include "mox/Utility.h"

namespace {

constexpr SettingInfo kSettings[] = {
    {"Setting", "ServerName", "text", "Korvane Server",
     "system name: the name of the systemd unit written by -install and removed by -uninstall"},
    {"Korvane Server", "IP", "text", "(host name)",
     "address to listen on; empty also means the host name"},
    {"Korvane Server", "Port", "integer", "8081", "TCP port; only the low 16 bits are used"},
    {"Korvane Server", "MaxFrameBytes", "integer", "16777216",
     "largest frame a client may send; a longer one closes its connection"},
    {"Database", "MaxOfRecvCmdQueue", "integer", "500",
     "bound of the receive queue; 0 drops every request"},
    {"Database", "ReattemptTime", "integer", "60000",
     "milliseconds between reconnect attempts while the database is down"},
    {"Database", "Ostrel", "text", "Ostrel.udl",
     "data-link file; relative paths are taken from the work directory"},
    {"Sms", "MnsEndpoint", "text", "",
     "scheme and host of the MNS endpoint of the SMS topic, no trailing \"/\""},
    {"Sms", "MnsAccessKeyId", "text", "", "access key id of the MNS account"},
    {"Sms", "MnsAccessKeySecret", "text", "", "access key secret; never logged"},
    {"Sms", "SignName", "text", "", "sign name under which the texts are sent"},
};

constexpr std::size_t kMaxTextCodePoints = 258;

struct Lookup {
    const char* section;
    const char* key;
    bool found = false;
    std::string value;
};

int onEntry(void* user, const char* section, const char* name, const char* value) {
    auto* lookup = static_cast<Lookup*>(user);
    // The first occurrence wins, as with the private-profile reader.
    if (!lookup->found && strcasecmp(section, lookup->section) == 0 &&
        strcasecmp(name, lookup->key) == 0) {
        lookup->found = true;
        lookup->value = value ? value : "";
    }
    return 1;
}

// Tunes the reader towards the private-profile format: a line may be long
// (values are cut only after the read), ";" inside a value is text, and an
// indented line is not the continuation of the one above.
void configureReader() {
    static std::once_flag once;
    std::call_once(once, [] {
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = 1 << 20;
        ini_allow_inline_comments = false;
        ini_allow_multiline = false;
    });
}

// A value written in matching quotes stands for the text between them.
void unquote(std::string& value) {
    const std::size_t n = value.size();
    if (n < 2)
        return;
    const char first = value[0];
    if ((first == '"' || first == '\'') && value[n - 1] == first)
        value = value.substr(1, n - 2);
}

// The raw value, or nothing when the file, the section or the key is missing.
bool lookup(const std::string& iniPath, const char* section, const char* key, std::string& out) {
    configureReader();
    Lookup l{section, key, false, {}};
    // A parse error on some line still leaves the entries before and after it.
    if (ini_parse(iniPath.c_str(), onEntry, &l) < 0 || !l.found)
        return false;
    out = std::move(l.value);
    unquote(out);
    return true;
}

}  // namespace

std::span<const SettingInfo> AllSettings() {
    return kSettings;
}

std::string IniPathFor(const std::string& executablePath) {
    auto slash = executablePath.rfind('/');
    auto dot = executablePath.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return executablePath.substr(0, dot) + ".ini";
    return executablePath + ".ini";
}

const std::string& GetIniPath() {
    static const std::string path = IniPathFor(CMOXUtility::GetExecutablePath());
    return path;
}

mox::String_T ReadIniStringFrom(const std::string& iniPath, const char* section, const char* key,
                                const char* defaultValue) {
    std::string value;
    if (!lookup(iniPath, section, key, value))
        value = defaultValue;
    return mox::String_T::cutCodePoints(value, kMaxTextCodePoints);
}

int ReadIniIntFrom(const std::string& iniPath, const char* section, const char* key,
                   int defaultValue) {
    std::string value;
    if (!lookup(iniPath, section, key, value))
        return defaultValue;
    return mox::parseInt(value);
}

mox::String_T ReadIniString(const char* section, const char* key, const char* defaultValue) {
    return ReadIniStringFrom(GetIniPath(), section, key, defaultValue);
}

int ReadIniInt(const char* section, const char* key, int defaultValue) {
    return ReadIniIntFrom(GetIniPath(), section, key, defaultValue);
}

std::string GetModuleDirectory() {
    std::string exe = CMOXUtility::GetExecutablePath();
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

uint32_t GetMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(ms);
}

std::string DataLinkPathFor(const std::string& value, const std::string& workDirectory) {
    if (value.empty())
        return workDirectory + "/Ostrel.udl";
    if (value.front() == '/' || value.find(':') != std::string::npos)
        return value;
    return workDirectory + "/" + value;
}

std::string DataLinkPath() {
    return DataLinkPathFor(ReadIniString("Database", "Ostrel", "Ostrel.udl"),
                           CMOXUtility::GetWorkPath());
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

std::string ListenAddressFrom(const std::string& iniPath) {
    std::string host = HostName();
    std::string ip = ReadIniStringFrom(iniPath, "Korvane Server", "IP", host.c_str());
    return ip.empty() ? host : ip;
}

uint16_t ListenPortFrom(const std::string& iniPath) {
    return static_cast<uint16_t>(ReadIniIntFrom(iniPath, "Korvane Server", "Port", 8081) & 0xFFFF);
}

std::string ListenAddress() {
    return ListenAddressFrom(GetIniPath());
}

uint16_t ListenPort() {
    return ListenPortFrom(GetIniPath());
}
