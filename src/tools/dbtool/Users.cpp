/*
 * Adds, changes, lists and removes rows of the login account table through parameterised
 * statements on a connection the caller owns. Passwords are hashed here, just before they are
 * bound, so callers pass clear text and no statement carries it. Adding looks for a clash first
 * and throws, while changing and removing run at once and judge by the number of affected rows
 * whether the account existed. Nothing is kept between calls.
 */
#include "Users.h"

#include "Rows.h"
#include "mox/PasswordHash.h"

namespace dbtool {

void addUser(db::Connection& connection, const User& user, const std::string& password) {
    // Older tables may lack the keys that would refuse a second row.
    if (countOf(connection,
                "SELECT COUNT(*) FROM backend_MemberManagement_ToolUser WHERE Account = ? OR "
                "Userid = ?",
                {user.account, user.uid}) != 0)
        throw UserError{"an account " + user.account + " or a user id " + std::to_string(user.uid) +
                        " exists already"};
    // The columns are named, so the Password column is left out and a new row holds the hash
    // alone.
    connection.execute(
        "INSERT INTO backend_MemberManagement_ToolUser (Userid, Account, PasswordHash, "
        "Authority, Repertory) VALUES (?, ?, ?, ?, ?)",
        {user.uid, user.account, mox::HashPassword(password), user.authority, user.repertory});
}

bool setPassword(db::Connection& connection, const std::string& account,
                 const std::string& password) {
    return connection
               .execute(
                   "UPDATE backend_MemberManagement_ToolUser SET PasswordHash = ?, Password = NULL "
                   "WHERE Account = ?",
                   {mox::HashPassword(password), account})
               .affected > 0;
}

std::vector<User> listUsers(db::Connection& connection) {
    // The CASE works out the kind of storage inside the database, so neither hash nor clear text
    // is fetched. The hash is tested first: a row that has both reads as hashed, and one whose
    // columns are NULL or empty reads as none.
    auto result = connection.execute(
        "SELECT Userid, Account, Authority, Repertory, "
        "CASE WHEN PasswordHash IS NOT NULL AND PasswordHash <> '' THEN 'hashed' "
        "WHEN Password IS NOT NULL AND Password <> '' THEN 'clear' ELSE 'none' END AS kept "
        "FROM backend_MemberManagement_ToolUser ORDER BY Userid",
        {});
    std::vector<User> users;
    for (auto& rows = *result.rows; !rows.eof(); rows.next())
        users.push_back({cellInteger(rows, "Userid"), cellText(rows, "Account"),
                         cellInteger(rows, "Authority"), cellInteger(rows, "Repertory"),
                         cellText(rows, "kept")});
    return users;
}

bool removeUser(db::Connection& connection, const std::string& account) {
    return connection
               .execute("DELETE FROM backend_MemberManagement_ToolUser WHERE Account = ?",
                        {account})
               .affected > 0;
}

}  // namespace dbtool
