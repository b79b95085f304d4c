#pragma once
// Data-link files: the OLE DB connection description Windows deployments keep
// next to the server. UTF-16LE with a byte-order mark or UTF-8, a "[oledb]"
// line, ";" comment lines and one init string "Key=Value;Key=Value".
// The format and the providers are described in docs/database.md.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/Dialect.h"

namespace db {

enum class DriverKind { SQLite, PostgreSQL, Odbc };

// What a driver needs to connect. secrets lists the texts (passwords) that
// must never reach a log line or a message.
struct ConnectionSpec {
    DriverKind kind = DriverKind::SQLite;
    Flavor flavor = Flavor::SQLite;    // expected dialect; ODBC asks the server
    std::string sqlitePath;            // SQLite: the database file
    bool createIfMissing = false;      // SQLite: only the database tool creates files
    std::string pgConninfo;            // PostgreSQL: libpq keyword/value string
    std::string odbcConnectionString;  // ODBC: for SQLDriverConnect
    // Longest a statement may take, in ms; 0 for no limit. Not part of the
    // data-link file: the session sets it.
    unsigned statementTimeoutMs = 0;
    // PostgreSQL: the zone of the session's date-times, the first of these
    // names the server takes; empty keeps the server's. Not part of the
    // data-link file either.
    std::vector<std::string> sessionTimeZones;
    // SQLite: longest a writer waits for another's write lock, in ms; 0:
    // as long as a statement may take. Set by the session.
    unsigned busyTimeoutMs = 0;
    // SQLite: bytes of the file read through a memory map; 0: none. Set by
    // the session.
    unsigned sqliteMapBytes = 0;
    std::vector<std::string> secrets;
};

// Keys compare without case, as OLE DB does.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using InitProperties = std::map<std::string, std::string, CaseLess>;

// Failure to read or understand a data-link file; the text names the reason.
struct DataLinkError {
    std::string reason;
};

// The init string of a data-link file's content (BOM and encoding handled).
std::string initStringOfDataLink(std::string_view fileContent);
// "Key=Value;..." with values optionally quoted in ' or " (a doubled quote
// stands for itself).
InitProperties parseInitString(std::string_view initString);
// Turns the properties into a connection; baseDirectory resolves a relative
// SQLite file. Raises DataLinkError for an unknown or missing provider.
ConnectionSpec specFromProperties(const InitProperties& props, const std::string& baseDirectory);
// Reads the file and does all of the above.
ConnectionSpec readDataLinkFile(const std::string& path);

// A connection text as the session receives it: "File Name=<path>" names a
// data-link file (a relative SQLite file is taken from the file's folder);
// anything else is taken as an init string itself, whose relative SQLite
// file is taken from baseDirectory.
ConnectionSpec specFromConnectionText(const std::string& connectionText,
                                      const std::string& baseDirectory);
// The text with the values of password keys replaced, for log lines.
std::string redactConnectionText(const std::string& connectionText);
// text with every occurrence of a secret hidden: each run of hidden bytes
// shows as "***".
std::string redact(const std::string& text, const std::vector<std::string>& secrets);
// The values of every password key ("Password", "PWD", without case) in
// text, at whatever depth of nesting: inside a quoted Extended Properties
// value, an ODBC string or a libpq one. A value may be listed in more than one
// reading (as written, unescaped).
std::vector<std::string> passwordsIn(std::string_view text);
bool isPasswordKey(std::string_view key);

}  // namespace db
