// Fuzz entry over the two files an operator writes: the INI file with the
// settings and the data-link file with the database connection. Byte 0 picks
// which one the rest of the input is; for the INI file, byte 1 also picks the
// setting whose lookup rules are checked in depth.
//
// Besides not crashing (and raising nothing but the data-link error):
// - INI: the setting picked reads as the private-profile rules say: texts cut to
//   258 code points, section and key names without regard to case, the first
//   occurrence of a key wins, an integer is the leading number of its text,
//   and every stock correction reads back under its own name.
// - Data-link: the init string found is a trimmed line that is neither a
//   comment nor the [oledb] line; its properties written out again read back
//   the same; no password of it survives redaction of the init string; a
//   provider that takes a password keeps it among the secrets.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/DataLink.h"
#include "host/Settings.h"
#include "protocol/fuzz/FuzzRequire.h"

namespace {

std::string withCase(std::string_view text, int (*change)(int)) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

// What is read when the key is missing is the default; two different
// defaults tell a missing key from one whose value happens to be a default.
bool present(std::string_view ini, const char* section, const char* key) {
    return host::ReadIniStringIn(ini, section, key, "\x01a") != "\x01a" ||
           host::ReadIniStringIn(ini, section, key, "\x01b") != "\x01b";
}

// The same key once more at the end of the file changes nothing when the
// key was there already, and is what is read when it was not.
std::string withLaterKey(std::string_view ini, const char* section, const char* key) {
    return std::string(ini) + "\n[" + section + "]\n" + key + "=later\n";
}

void checkSetting(std::string_view ini, const char* section, const char* key,
                  const char* defaultValue, mox::String_T) {
    const mox::String_T value = host::ReadIniStringIn(ini, section, key, defaultValue);
    FUZZ_REQUIRE(value.codePointLength() <= 258);
    const std::string upper = withCase(section, toupper), lower = withCase(key, tolower);
    FUZZ_REQUIRE(host::ReadIniStringIn(ini, upper.c_str(), lower.c_str(), defaultValue) == value);
    const bool found = present(ini, section, key);
    if (!found)
        FUZZ_REQUIRE(value == defaultValue);
    const mox::String_T later =
        host::ReadIniStringIn(withLaterKey(ini, section, key), section, key, defaultValue);
    FUZZ_REQUIRE(later == (found ? value : mox::String_T("later")));
}

void checkSetting(std::string_view ini, const char* section, const char* key, int defaultValue,
                  int) {
    const int value = host::ReadIniIntIn(ini, section, key, defaultValue);
    const std::string upper = withCase(section, toupper), lower = withCase(key, tolower);
    FUZZ_REQUIRE(host::ReadIniIntIn(ini, upper.c_str(), lower.c_str(), defaultValue) == value);
    if (!present(ini, section, key)) {
        FUZZ_REQUIRE(value == defaultValue);
        return;
    }
    const mox::String_T text = host::ReadIniStringIn(ini, section, key, "");
    // A text at the cut may have lost digits the integer read still sees.
    if (text.codePointLength() < 258)
        FUZZ_REQUIRE(value == mox::parseInt(text));
    FUZZ_REQUIRE(host::ReadIniIntIn(withLaterKey(ini, section, key), section, key, defaultValue) ==
                 value);
}

void checkSetting(std::string_view ini, const char* section, const char*, const char*,
                  const stock::StockCorrections&) {
    const stock::StockCorrections value = host::ReadIniIntSectionIn(ini, section);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto& [name, units] = value[i];
        FUZZ_REQUIRE(host::ReadIniIntIn(ini, section, name.c_str(), units ^ 1) == units);
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_REQUIRE(strcasecmp(value[j].first.c_str(), name.c_str()) != 0);
    }
}

// One setting of the list per input, read as ReadSettings reads it (the
// last argument only picks the type).
void fuzzIni(uint8_t pick, std::string_view ini) {
    std::size_t index = 0;
    const std::size_t chosen = pick % host::AllSettings().size();
#define KORVANE_CHECK_SETTING(member, section, key, type, def, meaning) \
    if (index++ == chosen)                                              \
        checkSetting(ini, section, key, def, host::settings_detail::type{});
    KORVANE_SETTINGS(KORVANE_CHECK_SETTING)
#undef KORVANE_CHECK_SETTING
    // The start-up warnings name lines that exist.
    const auto lines = static_cast<int>(std::count(ini.begin(), ini.end(), '\n')) + 1;
    for (const auto& problems : {host::UnreadableIniLinesIn(ini), host::UnknownIniSettingsIn(ini)})
        for (const host::IniLineProblem& problem : problems)
            FUZZ_REQUIRE(problem.line >= 1 && problem.line <= lines && !problem.reason.empty());
}

// The init string written out with every value in double quotes.
std::string written(const db::InitProperties& props) {
    std::string out;
    for (const auto& [key, value] : props) {
        out += key + "=\"";
        for (char c : value) {
            out += c;
            if (c == '"')
                out += c;
        }
        out += "\";";
    }
    return out;
}

bool isTrimmed(std::string_view text) {
    return !text.empty() && !isspace(static_cast<unsigned char>(text.front())) &&
           !isspace(static_cast<unsigned char>(text.back()));
}

void checkRedaction(const std::string& initString, const db::InitProperties& props) {
    const std::string shown = db::redactConnectionText(initString);
    auto hidden = [&](const std::string& secret) {
        // A secret with a "*" may be made anew by the "***" that stands for
        // another; nothing of it is shown by that.
        FUZZ_REQUIRE(secret.empty() || secret.find('*') != std::string::npos ||
                     shown.find(secret) == std::string::npos);
    };
    for (const auto& [key, value] : props) {
        if (db::isPasswordKey(key))
            hidden(value);
        for (const std::string& secret : db::passwordsIn(value)) hidden(secret);
    }
}

void fuzzDataLink(std::string_view content) {
    std::string initString;
    try {
        initString = db::initStringOfDataLink(content);
    } catch (const db::DataLinkError&) {
        return;
    }
    FUZZ_REQUIRE(isTrimmed(initString) && initString.front() != ';' &&
                 !(initString.size() == 7 && strncasecmp(initString.data(), "[oledb]", 7) == 0));

    db::InitProperties props;
    try {
        props = db::parseInitString(initString);
    } catch (const db::DataLinkError&) {
        // Unreadable: redaction still has to hide what it can, which is
        // checked for the readable ones below; here it must not fail.
        db::redactConnectionText(initString);
        return;
    }
    for (const auto& [key, value] : props) FUZZ_REQUIRE(isTrimmed(key));
    FUZZ_REQUIRE(db::parseInitString(written(props)) == props);
    checkRedaction(initString, props);

    try {
        const db::ConnectionSpec spec = db::specFromProperties(props, "/base");
        if (spec.kind == db::DriverKind::SQLite) {
            FUZZ_REQUIRE(!spec.sqlitePath.empty() && spec.sqlitePath.front() == '/');
            return;
        }
        const auto password = props.find("Password");
        if (password != props.end() && !password->second.empty()) {
            bool kept = false;
            for (const std::string& secret : spec.secrets)
                kept = kept || secret == password->second;
            FUZZ_REQUIRE(kept);
        }
    } catch (const db::DataLinkError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] & 1)
        fuzzDataLink(rest);
    else
        fuzzIni(data[1], rest);
    return 0;
}
