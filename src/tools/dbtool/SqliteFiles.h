#pragma once
// SQLite database files as a whole: the online backup that copies a database
// page by page inside one read transaction, so that a copy taken while the
// server writes is the database as it was at one instant, and the checks a
// copy passes before it replaces a database.

#include <string>
#include <vector>

#include "mox/DirectoryLock.h"

namespace dbtool {

// Copies the database of the file from into the file to (made with mode
// 0600 when missing; its content is replaced). Waits for a writer that holds
// either file for a while. False with error set when it fails.
bool copySqliteDatabase(const std::string& from, const std::string& to, std::string& error);

// Whether the file is a sound SQLite database ("PRAGMA quick_check") that
// has every one of tables. False with error set otherwise.
bool checkSqliteDatabase(const std::string& path, const std::vector<std::string>& tables,
                         std::string& error);

// Holds the lock file of a server's work directory, the one a starting
// server takes, so that no server starts on a database being replaced.
class WorkDirectoryLock {
public:
    // False with error set when a server holds it or it cannot be had.
    bool take(const std::string& workDirectory, std::string& error);

private:
    mox::DirectoryLock lock_;
};

}  // namespace dbtool
