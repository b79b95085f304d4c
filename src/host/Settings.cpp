#include "host/Settings.h"

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "mox/ErrorString.h"
#include "mox/Utility.h"

namespace host {

namespace {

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

// Hands inih the text line by line exactly as fgets hands it a file, so a
// text and a file of the same bytes read alike (a NUL byte included).
struct TextCursor {
    std::string_view rest;
};

char* readLine(char* line, int size, void* stream) {
    auto* cursor = static_cast<TextCursor*>(stream);
    if (cursor->rest.empty() || size <= 1)
        return nullptr;
    std::size_t n = std::min(cursor->rest.size(), static_cast<std::size_t>(size - 1));
    if (const std::size_t newline = cursor->rest.substr(0, n).find('\n');
        newline != std::string_view::npos)
        n = newline + 1;
    std::memcpy(line, cursor->rest.data(), n);
    line[n] = '\0';
    cursor->rest.remove_prefix(n);
    return line;
}

void parseText(std::string_view iniText, ini_handler handler, void* user) {
    configureReader();
    TextCursor cursor{iniText};
    // A parse error on some line still leaves the entries before and after it.
    ini_parse_stream(readLine, &cursor, handler, user);
}

// The whole file, read at once; 0, or the errno of why it cannot be read
// (ENOENT for a missing file, EISDIR for a folder). A stream would raise
// from deep inside its buffer on a folder, where no caller catches it.
int readFile(const std::string& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    char buffer[64 * 1024];
    while (error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            error = errno;
    }
    ::close(fd);
    if (error != 0)
        text.clear();
    return error;
}

// A file that cannot be read reads as empty, which gives every default just
// as a missing one; the start refuses such a file (UnreadableIniFile).
std::string fileText(const std::string& iniPath) {
    std::string text;
    readFile(iniPath, text);
    return text;
}

// The text's lines without their line ends, numbered from 1; a byte-order
// mark before the first is not part of it.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        visit(number, line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// What the reader makes of one line on its own: 0, or the line number of
// its parse error (1), with the key's name when it is a key line.
int parseLine(const std::string& line, std::string* key) {
    configureReader();
    return ini_parse_string(
        line.c_str(),
        [](void* user, const char*, const char* name, const char*) {
            if (user && name)
                *static_cast<std::string*>(user) = name;
            return 1;
        },
        key);
}

// The name of a well-formed section header line, as the reader takes it.
bool sectionHeader(const std::string& line, std::string& name) {
    const std::size_t first = line.find_first_not_of(" \t\f\v");
    if (first == std::string::npos || line[first] != '[')
        return false;
    const std::size_t close = line.find(']', first);
    if (close == std::string::npos)
        return false;
    name = line.substr(first + 1, close - first - 1);
    return true;
}

// The raw value, or nothing when the section or the key is missing.
bool lookup(std::string_view iniText, const char* section, const char* key, std::string& out) {
    Lookup l{section, key, false, {}};
    parseText(iniText, onEntry, &l);
    if (!l.found)
        return false;
    out = std::move(l.value);
    unquote(out);
    return true;
}

}  // namespace

// How each type of the list reads, names and writes its default.
#define KORVANE_SETTING_TYPE_Text "text"
#define KORVANE_SETTING_TYPE_Integer "integer"
#define KORVANE_SETTING_TYPE_Corrections "integer"
#define KORVANE_SETTING_DEFAULT_Text(def) def
#define KORVANE_SETTING_DEFAULT_Integer(def) #def
#define KORVANE_SETTING_DEFAULT_Corrections(def) def
#define KORVANE_SETTING_ANY_KEY_Text false
#define KORVANE_SETTING_ANY_KEY_Integer false
#define KORVANE_SETTING_ANY_KEY_Corrections true

std::span<const SettingInfo> AllSettings() {
#define KORVANE_SETTING_INFO(member, section, key, type, def, meaning) \
    {section,                                                          \
     key,                                                              \
     KORVANE_SETTING_TYPE_##type,                                      \
     KORVANE_SETTING_DEFAULT_##type(def),                              \
     meaning,                                                          \
     KORVANE_SETTING_ANY_KEY_##type},
    static constexpr SettingInfo kSettings[] = {KORVANE_SETTINGS(KORVANE_SETTING_INFO)};
#undef KORVANE_SETTING_INFO
    return kSettings;
}

namespace {
void readSetting(const std::string& iniPath, const char* section, const char* key,
                 const char* defaultValue, mox::String_T& value) {
    value = ReadIniStringFrom(iniPath, section, key, defaultValue);
}
void readSetting(const std::string& iniPath, const char* section, const char* key, int defaultValue,
                 int& value) {
    value = ReadIniIntFrom(iniPath, section, key, defaultValue);
}
void readSetting(const std::string& iniPath, const char* section, const char*, const char*,
                 stock::StockCorrections& value) {
    value = ReadIniIntSectionFrom(iniPath, section);
}
}  // namespace

namespace {
void setDefault(const char* written, mox::String_T& value) {
    value = written;
}
void setDefault(int written, int& value) {
    value = written;
}
// A section of any keys has no entries by default.
void setDefault(const char*, stock::StockCorrections& value) {
    value.clear();
}
}  // namespace

ServerSettings DefaultSettings() {
    ServerSettings settings;
#define KORVANE_SETTING_DEFAULT_VALUE(member, section, key, type, def, meaning) \
    setDefault(SettingDefaults::member, settings.member);
    KORVANE_SETTINGS(KORVANE_SETTING_DEFAULT_VALUE)
#undef KORVANE_SETTING_DEFAULT_VALUE
    return settings;
}

ServerSettings ReadSettings(const std::string& iniPath) {
    ServerSettings settings;
#define KORVANE_SETTING_READ(member, section, key, type, def, meaning) \
    readSetting(iniPath, section, key, def, settings.member);
    KORVANE_SETTINGS(KORVANE_SETTING_READ)
#undef KORVANE_SETTING_READ
    return settings;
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

mox::String_T ReadIniStringIn(std::string_view iniText, const char* section, const char* key,
                              const char* defaultValue) {
    std::string value;
    if (!lookup(iniText, section, key, value))
        value = defaultValue;
    return mox::String_T::cutCodePoints(value, kMaxTextCodePoints);
}

stock::StockCorrections ReadIniIntSectionIn(std::string_view iniText, const char* section) {
    struct Entries {
        const char* section;
        stock::StockCorrections entries;
    } found{section, {}};
    parseText(
        iniText,
        [](void* user, const char* s, const char* name, const char* value) {
            auto* e = static_cast<Entries*>(user);
            if (strcasecmp(s, e->section) != 0)
                return 1;
            for (const auto& [key, v] : e->entries)
                if (strcasecmp(key.c_str(), name) == 0)
                    return 1;
            std::string text = value ? value : "";
            unquote(text);
            e->entries.emplace_back(name, mox::parseInt(text));
            return 1;
        },
        &found);
    return found.entries;
}

int ReadIniIntIn(std::string_view iniText, const char* section, const char* key, int defaultValue) {
    std::string value;
    if (!lookup(iniText, section, key, value))
        return defaultValue;
    return mox::parseInt(value);
}

mox::String_T ReadIniStringFrom(const std::string& iniPath, const char* section, const char* key,
                                const char* defaultValue) {
    return ReadIniStringIn(fileText(iniPath), section, key, defaultValue);
}

stock::StockCorrections ReadIniIntSectionFrom(const std::string& iniPath, const char* section) {
    return ReadIniIntSectionIn(fileText(iniPath), section);
}

int ReadIniIntFrom(const std::string& iniPath, const char* section, const char* key,
                   int defaultValue) {
    return ReadIniIntIn(fileText(iniPath), section, key, defaultValue);
}

std::string GetModuleDirectory() {
    std::string exe = CMOXUtility::GetExecutablePath();
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string GetWorkPath() {
    if (const char* dir = std::getenv("KORVANE_WORKDIR"); dir && *dir) {
        std::string d = dir;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    return GetModuleDirectory();
}

std::string DataLinkPathFor(const std::string& value, const std::string& workDirectory) {
    if (value.empty())
        return workDirectory + "/Ostrel.udl";
    if (value.front() == '/' || value.find(':') != std::string::npos)
        return value;
    return workDirectory + "/" + value;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

std::vector<IniLineProblem> UnreadableIniLinesIn(std::string_view iniText) {
    std::vector<IniLineProblem> problems;
    // The reader tells only its first bad line; asked line by line, it judges
    // every line by its own rules. Lines do not depend on each other, since
    // continuation lines are off.
    forEachLine(iniText, [&problems](int number, const std::string& line) {
        if (parseLine(line, nullptr) == 0)
            return;
        const std::size_t first = line.find_first_not_of(" \t\r\f\v");
        const bool header = first != std::string::npos && line[first] == '[';
        problems.push_back(
            {number, header ? "a section header without \"]\"; the keys below it count to the "
                              "section before"
                            : "no \"=\" in the line"});
    });
    return problems;
}

std::vector<IniLineProblem> UnreadableIniLines(const std::string& iniPath) {
    return UnreadableIniLinesIn(fileText(iniPath));
}

std::vector<IniLineProblem> UnknownIniSettingsIn(std::string_view iniText) {
    const std::span<const SettingInfo> known = AllSettings();
    auto sectionKnown = [&known](const std::string& section) {
        return std::any_of(known.begin(), known.end(), [&section](const SettingInfo& info) {
            return strcasecmp(info.section, section.c_str()) == 0;
        });
    };
    auto keyKnown = [&known](const std::string& section, const std::string& key) {
        return std::any_of(known.begin(), known.end(), [&](const SettingInfo& info) {
            return strcasecmp(info.section, section.c_str()) == 0 &&
                   (info.anyKey || strcasecmp(info.key, key.c_str()) == 0);
        });
    };
    std::vector<IniLineProblem> problems;
    std::string section;
    bool inKnownSection = true;  // told once, at the header of an unknown one
    bool beforeAnySection = true;
    forEachLine(iniText, [&](int number, const std::string& line) {
        std::string key;
        if (parseLine(line, &key) != 0)
            return;  // told by UnreadableIniLines
        std::string header;
        if (key.empty() && sectionHeader(line, header)) {
            section = header;
            beforeAnySection = false;
            inKnownSection = sectionKnown(section);
            if (!inKnownSection)
                problems.push_back({number, "[" + section +
                                                "] is not a section the server reads; its keys "
                                                "are ignored"});
            return;
        }
        if (key.empty() || !inKnownSection)
            return;
        if (beforeAnySection)
            problems.push_back({number, key + " stands before any section header; it is ignored"});
        else if (!keyKnown(section, key))
            problems.push_back(
                {number, key + " is not a key of [" + section +
                             "] that the server reads (see the settings table); it is ignored"});
    });
    return problems;
}

std::vector<IniLineProblem> UnknownIniSettings(const std::string& iniPath) {
    return UnknownIniSettingsIn(fileText(iniPath));
}

std::string UnreadableIniFile(const std::string& iniPath) {
    std::string text;
    const int error = readFile(iniPath, text);
    if (error == 0 || error == ENOENT)
        return {};
    return "the settings file " + iniPath + " cannot be read (" + mox::getErrorString(error) + ")";
}

namespace {
// A port setting as written, trimmed; for the error line.
std::string writtenValue(const std::string& iniPath, const char* section, const char* key) {
    std::string written = ReadIniStringFrom(iniPath, section, key, "");
    const std::size_t first = written.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : written.substr(first);
}
}  // namespace

std::vector<std::string> RefusedSettings(const ServerSettings& settings,
                                         const std::string& iniPath) {
    if (std::string unreadable = UnreadableIniFile(iniPath); !unreadable.empty())
        return {unreadable + "; the server does not start without its settings"};
    std::vector<std::string> refused;
    if (settings.listenPort < 1 || settings.listenPort > 65535) {
        // The key is there: a missing one gives the default port.
        refused.push_back(
            "[Korvane Server] Port=" + writtenValue(iniPath, "Korvane Server", "Port") +
            " is not a TCP port (it reads as " + std::to_string(settings.listenPort) +
            "; a port is 1 to 65535); the server does not start");
    }
    // 0 or nothing turns the page off; a text that is no number is a
    // mistake, not a wish to turn it off.
    const std::string status = writtenValue(iniPath, "Status", "Port");
    const bool number = status.empty() || std::isdigit(static_cast<unsigned char>(status[0])) ||
                        ((status[0] == '-' || status[0] == '+') && status.size() > 1 &&
                         std::isdigit(static_cast<unsigned char>(status[1])));
    if (!number || settings.statusPort < 0 || settings.statusPort > 65535)
        refused.push_back("[Status] Port=" + status + " is not a TCP port (a port is 1 to 65535; " +
                          "0 turns the status page off); the server does not start");
    return refused;
}

}  // namespace host
