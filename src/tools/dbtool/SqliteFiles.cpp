#include "SqliteFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "db/DataLink.h"

namespace dbtool {
namespace {

// How long a copy waits for a writer of the other process to finish.
constexpr int kBusyMilliseconds = 30000;

// Closes the connection at the end of the scope; closing a null one does nothing. Statements and
// backups on it must be finished first, or sqlite3_close refuses.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

bool open(const std::string& path, int flags, Handle& handle, std::string& error) {
    // SQLite usually sets the handle even when opening fails, so the message can be read from it
    // and Handle still has to close it. It is null only when there was no memory for it.
    if (sqlite3_open_v2(path.c_str(), &handle.db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " +
                (handle.db ? sqlite3_errmsg(handle.db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(handle.db, kBusyMilliseconds);
    return true;
}

bool isBusy(int rc) {
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

}  // namespace

bool copySqliteDatabase(const std::string& from, const std::string& to, std::string& error) {
    // Destroyed in reverse order, so the target is closed before the source.
    Handle source, target;
    if (!open(from, SQLITE_OPEN_READWRITE, source, error))
        return false;
    // The copy holds the users' password hashes, as the database does.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The file is made here because SQLite would choose the mode itself. One that already exists
    // keeps its mode, and its contents are replaced by the backup.
    if (fd < 0) {
        error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    // Without the create flag, as the file exists by now; SQLite takes an empty file as an empty
    // database.
    if (!open(to, SQLITE_OPEN_READWRITE, target, error))
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!backup) {
        // A failed init leaves its error on the target connection, not on the source.
        error = "cannot copy " + from + " to " + to + ": " + sqlite3_errmsg(target.db);
        return false;
    }
    // All pages in one step: one read transaction, so a write of the server
    // meanwhile is either wholly in the copy or not at all.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
    // -1 asks for all the remaining pages, so success is SQLITE_DONE and not SQLITE_OK.
    int rc = sqlite3_backup_step(backup, -1);
    // A step can itself wait for the busy timeout. The deadline therefore limits when another try
    // may begin, not the total time.
    while (isBusy(rc) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rc = sqlite3_backup_step(backup, -1);
    }
    // Called after failure as well, to release the backup before the connections close. rc keeps
    // the result of the last step for the test below.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        error = "cannot copy " + from + " to " + to + ": " + sqlite3_errstr(rc);
        return false;
    }
    // The copy takes the write-ahead mode of the server's database; a copy
    // that is one file alone can be moved and copied like any file. The
    // server turns the mode on again when it opens it.
    sqlite3_exec(target.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return true;
}

bool checkSqliteDatabase(const std::string& path, const std::vector<std::string>& tables,
                         std::string& error) {
    Handle handle;
    if (!open(path, SQLITE_OPEN_READONLY, handle, error))
        return false;
    sqlite3_stmt* statement = nullptr;
    std::string verdict;
    // A sound database gives the single row "ok"; otherwise the first row names a problem, and
    // that becomes the verdict. A file that is no database fails in one of the two calls, and the
    // connection's message is used instead.
    if (sqlite3_prepare_v2(handle.db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    else
        verdict = sqlite3_errmsg(handle.db);
    // Finalizing a null statement does nothing, so this also holds when preparing failed.
    sqlite3_finalize(statement);
    if (verdict != "ok") {
        error = path + " is not a sound SQLite database: " + verdict;
        return false;
    }
    std::set<std::string, db::CaseLess> present;
    if (sqlite3_prepare_v2(handle.db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                           &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            present.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // The first table missing, in the order given, is the one named; additional tables in the file
    // do no harm.
    for (const std::string& table : tables)
        if (present.count(table) == 0) {
            error = path + " is no Korvane database: it has no table " + table;
            return false;
        }
    return true;
}

bool WorkDirectoryLock::take(const std::string& workDirectory, std::string& error) {
    const mox::DirectoryLock::Result taken = lock_.take(workDirectory);
    switch (taken.outcome) {
        case mox::DirectoryLock::Outcome::Taken:
            return true;
        case mox::DirectoryLock::Outcome::Held:
            error = "a server (pid " +
                    (taken.holder.empty() ? std::string("unknown") : taken.holder) +
                    ") holds the work directory " + workDirectory + " (" + taken.path +
                    "): stop it first";
            return false;
        case mox::DirectoryLock::Outcome::CannotOpen:
            error =
                "cannot open the lock file " + taken.path + ": " + std::strerror(taken.errorNumber);
            return false;
        case mox::DirectoryLock::Outcome::CannotLock:
            break;
    }
    error = "cannot lock " + taken.path + ": " + std::strerror(taken.errorNumber);
    return false;
}

}  // namespace dbtool
