#include "host/Settings.h"

#include <ini.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

#include "mox/Utility.h"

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

// The whole file, read at once; a file that cannot be read reads as empty,
// which gives every default just as a missing one.
std::string fileText(const std::string& iniPath) {
    std::ifstream in(iniPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

std::span<const SettingInfo> AllSettings() {
#define KORVANE_SETTING_INFO(member, section, key, type, def, meaning) \
    {section, key, KORVANE_SETTING_TYPE_##type, KORVANE_SETTING_DEFAULT_##type(def), meaning},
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
                 StockCorrections& value) {
    value = ReadIniIntSectionFrom(iniPath, section);
}
}  // namespace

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

StockCorrections ReadIniIntSectionIn(std::string_view iniText, const char* section) {
    struct Entries {
        const char* section;
        StockCorrections entries;
    } e{section, {}};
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
        &e);
    return e.entries;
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

StockCorrections ReadIniIntSectionFrom(const std::string& iniPath, const char* section) {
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

std::vector<IniLineProblem> UnreadableIniLines(const std::string& iniPath) {
    configureReader();
    std::vector<IniLineProblem> problems;
    std::ifstream in(iniPath, std::ios::binary);
    std::string line;
    // The reader tells only its first bad line; asked line by line, it judges
    // every line by its own rules. Lines do not depend on each other, since
    // continuation lines are off.
    for (int number = 1; std::getline(in, line); ++number) {
        const int bad = ini_parse_string(
            line.c_str(), [](void*, const char*, const char*, const char*) { return 1; }, nullptr);
        if (bad == 0)
            continue;
        const std::size_t first = line.find_first_not_of(" \t\r\f\v");
        const bool header = first != std::string::npos && line[first] == '[';
        problems.push_back(
            {number, header ? "a section header without \"]\"; the keys below it count to the "
                              "section before"
                            : "no \"=\" in the line"});
    }
    return problems;
}

std::vector<std::string> RefusedSettings(const ServerSettings& settings,
                                         const std::string& iniPath) {
    std::vector<std::string> refused;
    if ((settings.listenPort & 0xFFFF) == 0) {
        // The key is there: a missing one gives the default port.
        const std::string written = ReadIniStringFrom(iniPath, "Korvane Server", "Port", "");
        refused.push_back("[Korvane Server] Port=" + written +
                          " is not a TCP port (it reads as 0; only the low 16 bits count); "
                          "the server does not start");
    }
    return refused;
}
