// The user commands of korvane-dbtool.

#include "DbTool.h"

namespace dbtool {
namespace {

// An account without a password could never log in; one with an empty
// password would let anybody who knows the account in.
std::optional<std::string> NewPassword(const PasswordSource& source, const std::string& account,
                                       std::ostream& err) {
    // A source that yields no password is passed on as it is, without a message from here; only a
    // password that is present but empty is reported and turned into no value. The callers thus
    // have one case to test for.
    std::optional<std::string> password = source(account);
    if (password && password->empty()) {
        err << "korvane-dbtool: the password must not be empty\n";
        return std::nullopt;
    }
    return password;
}

}  // namespace

// Gets the password before it opens the database, so a missing or empty one ends with code 2 and
// no connection made. addUser throws when the account or uid is taken, so the success line is
// written only after the insert has returned.
int userAdd(const UserOptions& options, const PasswordSource& source, std::ostream& out,
            std::ostream& err) {
    const std::optional<std::string> password = NewPassword(source, options.user.account, err);
    if (!password)
        return 2;
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        addUser(connection, options.user, *password);
        out << "user " << options.user.account << " added (uid " << options.user.uid
            << ", authority " << options.user.authority << ", warehouse " << options.user.repertory
            << ")\n";
        return 0;
    });
}

int userPasswd(const UserOptions& options, const PasswordSource& source, std::ostream& out,
               std::ostream& err) {
    const std::optional<std::string> password = NewPassword(source, options.user.account, err);
    if (!password)
        return 2;
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        // No matching row is found out by the update itself, not by a query before it. It gives
        // code 1, while a password that could not be had gives 2 above.
        if (!setPassword(connection, options.user.account, *password)) {
            err << "korvane-dbtool: no user " << options.user.account << "\n";
            return 1;
        }
        out << "password of " << options.user.account << " changed\n";
        return 0;
    });
}

// Writes a header and one tab-separated line per account, in the order listUsers returns them. The
// last column tells how the password is kept (hashed, clear or none). The fields must stay in the
// order of the header.
int userList(const UserOptions& options, std::ostream& out, std::ostream& err) {
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        out << "uid\taccount\tauthority\twarehouse\tpassword\n";
        for (const User& user : listUsers(connection))
            out << user.uid << "\t" << user.account << "\t" << user.authority << "\t"
                << user.repertory << "\t" << user.password << "\n";
        return 0;
    });
}

int userRemove(const UserOptions& options, std::ostream& out, std::ostream& err) {
    return withDatabase(options.dataLinkFile, false, err, [&](db::Connection& connection) {
        // The delete reports whether it hit a row, so an unknown account ends with code 1 and the
        // success line is not printed.
        if (!removeUser(connection, options.user.account)) {
            err << "korvane-dbtool: no user " << options.user.account << "\n";
            return 1;
        }
        out << "user " << options.user.account << " removed\n";
        return 0;
    });
}

}  // namespace dbtool
