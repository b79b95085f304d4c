#include "db/DataLink.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mox/ErrorString.h"
#include "mox/String.h"
#include "mox/Utf16.h"
#include "mox/Utility.h"

namespace db {

// Keys that differ only in case are equivalent to the map, so a lookup of "Provider" finds
// "PROVIDER", and a key repeated in other case lands in the same entry.
bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

// The sizes must match first: a view need not end in a NUL, and strncasecmp is bounded by the size
// of a alone.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string trimmed(std::string_view text) {
    mox::String_T t{std::string(text)};
    t.trim();
    return t;
}

// libpq keyword value: always quoted, with \ and ' escaped.
std::string pgQuote(const std::string& value) {
    // For example a'b\c becomes 'a\'b\\c'. The quotes keep blanks inside a value from ending it.
    std::string out = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// ODBC attribute value: braced when it carries characters with a meaning.
std::string odbcQuote(const std::string& value) {
    // The emptiness test comes first because front() and back() need at least one character. An
    // empty value is not plain and comes out as {}.
    bool plain = !value.empty() && value.find_first_of(";{}=") == std::string::npos &&
                 value.front() != ' ' && value.back() != ' ';
    if (plain)
        return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        // A closing brace is doubled so that it does not end the value: a}b becomes {a}}b}.
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

// A missing key and an empty value look the same to callers, so "Password=" counts as no password.
std::string property(const InitProperties& props, const char* key) {
    auto it = props.find(key);
    return it == props.end() ? std::string() : it->second;
}

// SQLOLEDB must match in full, with or without ".1"; the other two match as prefixes, so names
// with a version suffix such as SQLNCLI11 are accepted too.
bool isSqlServerProvider(std::string_view provider) {
    return equalsNoCase(provider, "SQLOLEDB") || equalsNoCase(provider, "SQLOLEDB.1") ||
           startsWithNoCase(provider, "SQLNCLI") || startsWithNoCase(provider, "MSOLEDBSQL");
}

void addSecret(ConnectionSpec& spec, const std::string& value) {
    if (!value.empty())
        spec.secrets.push_back(value);
}

ConnectionSpec postgresSpec(const InitProperties& props) {
    ConnectionSpec spec;
    spec.kind = DriverKind::PostgreSQL;
    spec.flavor = Flavor::PostgreSQL;
    std::string info;
    // Appends one quoted keyword with a blank before all but the first. Empty values are left out,
    // which leaves that setting to libpq.
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty())
            return;
        if (!info.empty())
            info += ' ';
        info += key;
        info += '=';
        info += pgQuote(value);
    };
    std::string source = property(props, "Data Source");
    std::string host = source, port;
    // Splits off a port only when digits alone follow the last colon: "db1:5433" gives host db1
    // and port 5433, while "db1:" or "db1:x" stays whole as the host. A source starting with "/"
    // is a socket directory to libpq and is never split.
    if (!source.empty() && source.front() != '/') {
        auto colon = source.rfind(':');
        if (colon != std::string::npos && colon + 1 < source.size() &&
            source.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            host = source.substr(0, colon);
            port = source.substr(colon + 1);
        }
    }
    add("host", host);
    add("port", port);
    add("dbname", property(props, "Initial Catalog"));
    add("user", property(props, "User ID"));
    std::string password = property(props, "Password");
    add("password", password);
    addSecret(spec, password);
    // Further libpq keywords, written "key=value key=value" or with ";".
    std::string extended = property(props, "Extended Properties");
    // libpq separates its keywords by blanks, not by semicolons.
    for (char& c : extended)
        if (c == ';')
            c = ' ';
    extended = trimmed(extended);
    if (!extended.empty()) {
        if (!info.empty())
            info += ' ';
        // Appended without pgQuote: it already is a list of keywords with their own quoting, and
        // quoting it again would turn it into one value.
        info += extended;
    }
    spec.pgConninfo = info;
    return spec;
}

ConnectionSpec sqlServerSpec(const InitProperties& props) {
    ConnectionSpec spec;
    spec.kind = DriverKind::Odbc;
    spec.flavor = Flavor::SqlServer;
    std::string driver = property(props, "Driver");
    if (driver.empty())
        driver = "FreeTDS";
    // Decides two things below: how a port is passed and whether a client character set is
    // requested.
    bool freeTds = strcasestr(driver.c_str(), "FreeTDS") != nullptr;
    std::string text = "Driver=" + odbcQuote(driver);
    std::string source = property(props, "Data Source");
    auto comma = source.find(',');
    // With FreeTDS, "db1,1444" becomes Server=db1;Port=1444. Other drivers get the source whole,
    // as Server=db1,1444.
    if (comma != std::string::npos && freeTds) {
        text += ";Server=" + odbcQuote(trimmed(source.substr(0, comma)));
        text += ";Port=" + odbcQuote(trimmed(source.substr(comma + 1)));
    } else if (!source.empty()) {
        text += ";Server=" + odbcQuote(source);
    }
    std::string database = property(props, "Initial Catalog");
    if (!database.empty())
        text += ";Database=" + odbcQuote(database);
    std::string user = property(props, "User ID");
    if (!user.empty())
        text += ";UID=" + odbcQuote(user);
    std::string password = property(props, "Password");
    if (!password.empty())
        text += ";PWD=" + odbcQuote(password);
    addSecret(spec, password);
    // The server code page may not hold Chinese; UTF-8 on the wire does.
    if (freeTds)
        text += ";ClientCharset=UTF-8";
    spec.odbcConnectionString = text;
    return spec;
}

ConnectionSpec msdasqlSpec(const InitProperties& props) {
    ConnectionSpec spec;
    spec.kind = DriverKind::Odbc;
    spec.flavor = Flavor::SqlServer;
    // Extended Properties is taken as a finished ODBC string and passed on unquoted. Only when it
    // is empty is a string built from DSN, or from Data Source if that is missing too. User and
    // password are appended in either case.
    std::string text = trimmed(property(props, "Extended Properties"));
    if (text.empty()) {
        std::string dsn = property(props, "DSN");
        if (dsn.empty())
            dsn = property(props, "Data Source");
        if (dsn.empty())
            throw DataLinkError{"MSDASQL needs Extended Properties or DSN"};
        text = "DSN=" + odbcQuote(dsn);
    }
    std::string user = property(props, "User ID");
    if (!user.empty())
        text += ";UID=" + odbcQuote(user);
    std::string password = property(props, "Password");
    if (!password.empty())
        text += ";PWD=" + odbcQuote(password);
    addSecret(spec, password);
    spec.odbcConnectionString = text;
    return spec;
}

}  // namespace

std::string initStringOfDataLink(std::string_view content) {
    std::string text;
    // The casts matter: where char is signed, a plain content[0] would be negative and never equal
    // 0xFF.
    if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
        static_cast<unsigned char>(content[1]) == 0xFE) {
        text = mox::utf16leBytesToUtf8(content.substr(2));
    } else if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") {
        text = std::string(content.substr(3));
    } else {
        text = std::string(content);
    }
    std::istringstream lines(text);
    std::string line;
    // The first line that is not blank, a comment or the section line is the result; later lines
    // are not looked at. An init string must therefore not begin with ";", or it is taken for a
    // comment.
    while (std::getline(lines, line)) {
        std::string t = trimmed(line);
        if (t.empty() || t.front() == ';' || equalsNoCase(t, "[oledb]"))
            continue;
        return t;
    }
    throw DataLinkError{"no init string in the file"};
}

InitProperties parseInitString(std::string_view s) {
    InitProperties props;
    std::size_t i = 0;
    int pair = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ';' || isspace(static_cast<unsigned char>(s[i])))) ++i;
        if (i >= s.size())
            break;
        // Counts pairs from 1, only so that an error can point at a place without quoting the
        // text.
        ++pair;
        // The offending text is never quoted: it may be the tail of a
        // password that held an unquoted ";", its key included.
        auto eq = s.find('=', i);
        // An "=" beyond the next ";" belongs to a later pair. When no ";" follows, find gives
        // npos, the largest value, so the second test is false and the last pair passes.
        if (eq == std::string_view::npos || eq > s.find(';', i))
            throw DataLinkError{"init string has a key without \"=\" in pair " +
                                std::to_string(pair)};
        std::string key = trimmed(s.substr(i, eq - i));
        i = eq + 1;
        while (i < s.size() && s[i] == ' ') ++i;
        std::string value;
        // Quoted values may hold ";" and keep their outer blanks, whereas unquoted ones end at ";"
        // and are trimmed.
        if (i < s.size() && (s[i] == '\'' || s[i] == '"')) {
            char quote = s[i++];
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == quote) {
                    // A doubled quote is data and does not close the value: 'it''s' reads as it's.
                    if (i + 1 < s.size() && s[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed)
                throw DataLinkError{"init string has an unclosed quote in pair " +
                                    std::to_string(pair)};
            while (i < s.size() && s[i] != ';') ++i;
        } else {
            auto end = s.find(';', i);
            if (end == std::string_view::npos)
                end = s.size();
            value = trimmed(s.substr(i, end - i));
            i = end;
        }
        // A pair without a key name, such as "=x", is dropped. For a repeated key the last value
        // wins.
        if (!key.empty())
            props[key] = value;
    }
    return props;
}

namespace {

ConnectionSpec specOfProvider(const InitProperties& props, const std::string& baseDirectory) {
    std::string provider = property(props, "Provider");
    if (provider.empty())
        throw DataLinkError{"no Provider"};
    if (equalsNoCase(provider, "SQLite")) {
        // Kind and flavor keep their defaults, which are SQLite's. A change of those defaults in
        // ConnectionSpec would break this branch.
        ConnectionSpec spec;
        std::string file = property(props, "Data Source");
        if (file.empty())
            throw DataLinkError{"SQLite needs a Data Source"};
        spec.sqlitePath = file.front() == '/' ? file : baseDirectory + "/" + file;
        return spec;
    }
    if (equalsNoCase(provider, "PostgreSQL"))
        return postgresSpec(props);
    if (isSqlServerProvider(provider))
        return sqlServerSpec(props);
    if (startsWithNoCase(provider, "MSDASQL"))
        return msdasqlSpec(props);
    throw DataLinkError{"unknown provider " + provider};
}

}  // namespace

ConnectionSpec specFromProperties(const InitProperties& props, const std::string& baseDirectory) {
    // The builder runs first because it creates the spec whose secrets list is extended here. The
    // same password may end up listed twice, which redact tolerates.
    ConnectionSpec spec = specOfProvider(props, baseDirectory);
    // Passwords inside other values (Extended Properties holds a libpq or an
    // ODBC string of its own) are as secret as the data-link one.
    for (const auto& [key, value] : props)
        for (auto& secret : passwordsIn(value)) addSecret(spec, secret);
    return spec;
}

ConnectionSpec readDataLinkFile(const std::string& path) {
    // Opened as binary so that the bytes, a byte-order mark included, reach initStringOfDataLink
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataLinkError{"cannot read data-link file " + path + ": " +
                            mox::getErrorString(errno)};
    std::ostringstream content;
    content << in.rdbuf();
    auto slash = path.rfind('/');
    // The directory of the file, used to resolve a relative SQLite path: "/etc/app/x" gives
    // "/etc/app", "/x" gives "/", and a bare "x" gives ".".
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    try {
        // DataLinkError is a plain struct, not a std::exception, so it has to be caught by its own
        // type. It is raised again with the path in front of the reason.
        return specFromProperties(parseInitString(initStringOfDataLink(content.str())), dir);
    } catch (const DataLinkError& e) {
        throw DataLinkError{"data-link file " + path + ": " + e.reason};
    }
}

ConnectionSpec specFromConnectionText(const std::string& connectionText,
                                      const std::string& baseDirectory) {
    static constexpr std::string_view kFileName = "File Name=";
    std::string text = trimmed(connectionText);
    if (startsWithNoCase(text, kFileName)) {
        std::string path = trimmed(std::string_view(text).substr(kFileName.size()));
        if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') &&
            path.back() == path.front())
            path = path.substr(1, path.size() - 2);
        return readDataLinkFile(path);
    }
    return specFromProperties(parseInitString(text), baseDirectory);
}

std::string redact(const std::string& text, const std::vector<std::string>& secrets) {
    // Every byte of every occurrence in the text as given is hidden, and each
    // run of hidden bytes shows as one "***". Searching the text as given,
    // never the text with "***" put in, keeps a secret made of "*" from
    // growing the text again with each copy of it in the list.
    std::vector<bool> hidden(text.size(), false);
    for (const auto& secret : secrets) {
        if (secret.empty())
            continue;
        // The search resumes one byte further, not after the match, so overlapping hits are found:
        // "aa" in "aaa" matches at 0 and 1 and hides all three bytes. Skipping the whole match
        // would leave the last one visible.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1))
            std::fill_n(hidden.begin() + static_cast<std::ptrdiff_t>(at), secret.size(), true);
    }
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!hidden[i])
            shown += text[i];
        else if (i == 0 || !hidden[i - 1])
            shown += "***";
    }
    return shown;
}

namespace {

// Where the value of each password key of text starts, at any depth.
std::vector<std::size_t> passwordValueStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A key counts only at the start of the text or after a separator, an opening brace or a
        // quote. This finds keys nested in quoted values but not the tail of a longer word such as
        // "xpwd".
        if (i > 0 && std::string_view(";{\"' \t").find(text[i - 1]) == std::string_view::npos)
            continue;
        std::size_t keyLength = startsWithNoCase(text.substr(i), "password") ? 8
                                : startsWithNoCase(text.substr(i), "pwd")    ? 3
                                                                             : 0;
        if (keyLength == 0)
            continue;
        std::size_t at = i + keyLength;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size() || text[at] != '=')
            continue;
        ++at;
        while (at < text.size() && text[at] == ' ') ++at;
        // May equal text.size() when nothing follows the "=", so users of these positions must
        // check before reading.
        starts.push_back(at);
    }
    return starts;
}

}  // namespace

std::string redactConnectionText(const std::string& connectionText) {
    // Collected before parsing, so that the list is already filled if the parser raises. The loop
    // below adds the values with their outer quoting undone.
    std::vector<std::string> secrets = passwordsIn(connectionText);
    try {
        for (const auto& [key, value] : parseInitString(connectionText)) {
            if (isPasswordKey(key) || equalsNoCase(key, "Extended Properties"))
                secrets.push_back(value);
            for (auto& secret : passwordsIn(value)) secrets.push_back(secret);
        }
    } catch (const DataLinkError&) {
        // Unparsable: where a password ends cannot be told (an unquoted ";"
        // in it is what breaks the text), so nothing after one is shown.
        auto starts = passwordValueStarts(connectionText);
        // The positions come in ascending order, so front() is the first password.
        // "Server=a;PWD=x;y" fails in pair 3 and shows as "Server=a;PWD=***". Without any password
        // key the text falls through to the ordinary redaction below.
        if (!starts.empty())
            return redact(connectionText.substr(0, starts.front()), secrets) + "***";
    }
    return redact(connectionText, secrets);
}

std::vector<std::string> passwordsIn(std::string_view text) {
    std::vector<std::string> found;
    auto add = [&](std::string value) {
        if (!value.empty())
            found.push_back(std::move(value));
    };
    for (std::size_t at : passwordValueStarts(text)) {
        if (at >= text.size())
            continue;
        char open = text[at];
        if (open == '{' || open == '\'' || open == '"') {
            // ODBC braces ("}}" inside), libpq quotes (backslash escapes) or
            // OLE DB double quotes (doubled inside): both the text as written
            // and its unescaped value may show up in a message.
            char close = open == '{' ? '}' : open;
            std::string value;
            std::size_t end = at + 1;
            for (; end < text.size(); ++end) {
                char c = text[end];
                // Only inside single quotes does a backslash escape, so there the next character
                // is taken as data even if it is a quote.
                if (open == '\'' && c == '\\' && end + 1 < text.size()) {
                    value += text[++end];
                } else if (c == close) {
                    // For {a}}b} the doubled brace adds one "}" and the scan goes on, giving
                    // "a}}b" as written and "a}b" as the value.
                    if (open != '\'' && end + 1 < text.size() && text[end + 1] == close) {
                        value += c;
                        ++end;
                    } else {
                        break;
                    }
                } else {
                    value += c;
                }
            }
            // If the closing character never comes, end is the size of the text and everything
            // after the opening one counts as the password.
            add(std::string(text.substr(at + 1, end - at - 1)));
            add(value);
        } else {
            // Unquoted: up to ";" as ODBC and OLE DB read it, up to a blank as
            // libpq does.
            std::size_t end = text.find_first_of(";\"}", at);
            add(trimmed(text.substr(at, end == std::string_view::npos ? end : end - at)));
            std::size_t blank = text.find_first_of(" \t;\"}", at);
            add(std::string(text.substr(at, blank == std::string_view::npos ? blank : blank - at)));
            // A blank or ";" the writer meant as part of the password ends it
            // early for one reader or another, which then takes the words
            // after it for keys and may quote them (libpq: missing "=" after
            // "<word>"). Those words, up to the first one holding "=", are
            // parts of the password: each of them, and all of it as written.
            std::size_t last = blank;
            // For "pwd=a b c=d" the calls above list "a b c=d" and "a". This loop adds "b" and
            // stops at "c=d", and the last step adds "a b". If no blank or separator follows the
            // value, blank is npos and the loop does not run.
            for (std::size_t from = blank; from < text.size();) {
                std::size_t word = text.find_first_not_of(" \t;", from);
                if (word == std::string_view::npos || text[word] == '"' || text[word] == '}')
                    break;
                std::size_t wordEnd = std::min(text.find_first_of(" \t;\"}", word), text.size());
                std::string_view part = text.substr(word, wordEnd - word);
                if (part.find('=') != std::string_view::npos)
                    break;
                add(std::string(part));
                last = from = wordEnd;
            }
            // When no further word was taken, this text would only repeat the one added before the
            // loop.
            if (last != blank)
                add(std::string(text.substr(at, last - at)));
        }
    }
    return found;
}

// Compares a whole, already separated key; passwordValueStarts looks for the same two names inside
// running text, so a new name has to be added in both.
bool isPasswordKey(std::string_view key) {
    return equalsNoCase(key, "Password") || equalsNoCase(key, "PWD");
}

}  // namespace db
