#pragma once
// korvane-dbtool: creates the tables of the database a data-link file names,
// on request the demo data that makes a new installation usable, and keeps
// the login accounts and the warehouses, makes and restores backups and
// copies the data into another database.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Users.h"
#include "Warehouses.h"
#include "db/Driver.h"

namespace dbtool {

struct InitOptions {
    std::string dataLinkFile;
    bool demo = false;
};

// Applies the schema (and the demo data); reports to out, failures to err.
// Returns the process exit status.
int init(const InitOptions& options, std::ostream& out, std::ostream& err);

// The schema text for the dialect of an open connection.
const char* schemaFor(const db::Dialect& dialect);

// Inserts the demo data unless the user table already has rows; prints the
// generated passwords once. False when it did nothing.
bool addDemoData(db::Connection& connection, std::ostream& out);

// The tables of the schema, in the order the schema creates them.
const std::vector<std::string>& schemaTables();
// A table of schemaTables() as a statement of the dialect names it.
std::string tableIn(const db::Dialect& dialect, const std::string& table);

// A random password of letters and digits.
std::string randomPassword(std::size_t length);

struct UserOptions {
    std::string dataLinkFile;
    User user;  // the fields the command takes
};

// The new password of an account; nothing when none could be read (the
// reason already told).
using PasswordSource = std::function<std::optional<std::string>(const std::string& account)>;

// The user commands; each returns the process exit status: 0 done, 1 the
// database failed or refused, 2 no password.
int userAdd(const UserOptions& options, const PasswordSource& password, std::ostream& out,
            std::ostream& err);
int userPasswd(const UserOptions& options, const PasswordSource& password, std::ostream& out,
               std::ostream& err);
int userList(const UserOptions& options, std::ostream& out, std::ostream& err);
int userRemove(const UserOptions& options, std::ostream& out, std::ostream& err);

struct WarehouseOptions {
    std::string dataLinkFile;
    WarehouseChange change;
};

// The warehouse commands; 0 done, 1 the database failed, 2 a bad argument.
int warehouseSet(const WarehouseOptions& options, std::ostream& out, std::ostream& err);
int warehouseList(const WarehouseOptions& options, std::ostream& out, std::ostream& err);
// Which warehouse ids the stock figures know, and the command that names
// those still without a name.
void reportSnapshotWarehouses(db::Connection& connection, const std::string& dataLinkFile,
                              std::ostream& out);

struct BackupOptions {
    std::string dataLinkFile;
    std::string file;           // backup: the new copy; restore: the copy to put back
    std::string workDirectory;  // restore: the server's; empty: the data-link file's folder
};

// A consistent copy of the database while the server runs: SQLite's online
// backup, pg_dump for PostgreSQL. Never overwrites a file. Exit status 0 or 1.
int backup(const BackupOptions& options, std::ostream& out, std::ostream& err);
// Puts a SQLite copy back in place of the database, refusing while a server
// holds the work directory. Exit status 0 or 1.
int restore(const BackupOptions& options, std::ostream& out, std::ostream& err);

// Opens the database of a data-link file and runs work on it, reporting
// every failure to err without the secrets of the file. Returns work's
// status, or 1 when the database could not be opened or a statement failed.
int withDatabase(const std::string& dataLinkFile, bool create, std::ostream& err,
                 const std::function<int(db::Connection&)>& work);

}  // namespace dbtool
