// korvane-dbtool backup and restore.

#include <cstdio>
#include <filesystem>

#include "DbTool.h"
#include "PgDump.h"
#include "SqliteFiles.h"

namespace dbtool {
namespace {

namespace fs = std::filesystem;

// Turns the exception for a bad data link file into a message and false. spec is assigned only
// after a successful read, so callers must not use it on false.
bool readSpec(const std::string& dataLinkFile, db::ConnectionSpec& spec, std::ostream& err) {
    try {
        spec = db::readDataLinkFile(dataLinkFile);
        return true;
    } catch (const db::DataLinkError& e) {
        err << "korvane-dbtool: " << e.reason << "\n";
        return false;
    }
}

// Compares resolved paths, so a link or a ".." leading to the same file counts as the same.
// weakly_canonical also takes a path whose last parts do not exist yet; on an error it gives an
// empty path.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return fs::weakly_canonical(a, ignored) == fs::weakly_canonical(b, ignored);
}

int backupSqlite(const db::ConnectionSpec& spec, const std::string& file, std::ostream& out,
                 std::ostream& err) {
    if (samePath(spec.sqlitePath, file)) {
        err << "korvane-dbtool: " << file << " is the database itself\n";
        return 1;
    }
    // Complete or not at all: a copy cut off leaves no file of the name.
    const std::string partial = file + ".partial";
    // Clears what an earlier run may have left; a missing file is the usual case, so the result is
    // not looked at.
    std::remove(partial.c_str());
    std::string error;
    // The check runs only on a finished copy, and under the partial name, so a copy that fails it
    // never gets the name of a backup.
    if (!copySqliteDatabase(spec.sqlitePath, partial, error) ||
        !checkSqliteDatabase(partial, schemaTables(), error)) {
        std::remove(partial.c_str());
        err << "korvane-dbtool: " << error << "; no backup written\n";
        return 1;
    }
    // Both names are in one directory, so this only renames and copies no data again. If it fails,
    // the checked copy stays under the .partial name.
    if (std::rename(partial.c_str(), file.c_str()) != 0) {
        err << "korvane-dbtool: cannot rename " << partial << " to " << file << "\n";
        return 1;
    }
    out << "backup of " << spec.sqlitePath << " written to " << file << "\n";
    return 0;
}

}  // namespace

int backup(const BackupOptions& options, std::ostream& out, std::ostream& err) {
    db::ConnectionSpec spec;
    if (!readSpec(options.dataLinkFile, spec, err))
        return 1;
    std::error_code ignored;
    // Refused here for both kinds of database, since rename() on POSIX would replace an existing
    // file without asking.
    if (fs::exists(options.file, ignored)) {
        err << "korvane-dbtool: " << options.file << " exists already; name a new file\n";
        return 1;
    }
    switch (spec.kind) {
        case db::DriverKind::SQLite:
            return backupSqlite(spec, options.file, out, err);
        case db::DriverKind::PostgreSQL:
            return pgDump(spec, options.file, out, err);
        default:
            err << "korvane-dbtool: backup makes copies of SQLite and PostgreSQL databases; back "
                   "up an ODBC database with its own tools (SQL Server: BACKUP DATABASE), or copy "
                   "it into SQLite with korvane-dbtool copy\n";
            return 1;
    }
}

// Each test that can refuse comes before the copy, because the copy writes over the live database.
// 0 means restored, 1 refused or failed.
int restore(const BackupOptions& options, std::ostream& out, std::ostream& err) {
    db::ConnectionSpec spec;
    if (!readSpec(options.dataLinkFile, spec, err))
        return 1;
    if (spec.kind != db::DriverKind::SQLite) {
        err << "korvane-dbtool: restore puts back SQLite copies; put back a PostgreSQL backup "
               "with pg_restore, as korvane-dbtool backup said\n";
        return 1;
    }
    if (samePath(spec.sqlitePath, options.file)) {
        err << "korvane-dbtool: " << options.file << " is the database itself\n";
        return 1;
    }
    std::string error;
    if (!checkSqliteDatabase(options.file, schemaTables(), error)) {
        err << "korvane-dbtool: " << error << "; nothing restored\n";
        return 1;
    }
    // absolute() comes first because a bare "main.udl" has an empty parent path; run in /srv/kv it
    // becomes /srv/kv/main.udl, and the lock is taken in /srv/kv.
    const std::string workDirectory =
        options.workDirectory.empty() ? fs::absolute(options.dataLinkFile).parent_path().string()
                                      : options.workDirectory;
    WorkDirectoryLock lock;
    if (!lock.take(workDirectory, error)) {
        err << "korvane-dbtool: " << error << "; nothing restored\n";
        return 1;
    }
    if (!copySqliteDatabase(options.file, spec.sqlitePath, error)) {
        err << "korvane-dbtool: " << error << "\n";
        return 1;
    }
    out << spec.sqlitePath << " restored from " << options.file << "\n";
    return 0;
}

}  // namespace dbtool
