#include "Users.h"

#include "mox/PasswordHash.h"

namespace dbtool {
namespace {

long long Count(db::Connection& connection, const std::string& sql, const mox::DbParams& params) {
    auto result = connection.execute(sql, params);
    if (result.rows->eof() || result.rows->isNull(0))
        return 0;
    return std::stoll(std::string(result.rows->text(0)));
}

std::string Text(const db::ResultSet& rows, const char* column) {
    const std::size_t i = rows.column(column);
    return rows.isNull(i) ? std::string() : std::string(rows.text(i));
}

long long Integer(const db::ResultSet& rows, const char* column) {
    const std::string text = Text(rows, column);
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

void addUser(db::Connection& connection, const User& user, const std::string& password) {
    // Older tables may lack the keys that would refuse a second row.
    if (Count(connection,
              "SELECT COUNT(*) FROM backend_MemberManagement_ToolUser WHERE Account = ? OR "
              "Userid = ?",
              {user.account, user.uid}) != 0)
        throw UserError{"an account " + user.account + " or a user id " + std::to_string(user.uid) +
                        " exists already"};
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
    auto result = connection.execute(
        "SELECT Userid, Account, Authority, Repertory, "
        "CASE WHEN PasswordHash IS NOT NULL AND PasswordHash <> '' THEN 'hashed' "
        "WHEN Password IS NOT NULL AND Password <> '' THEN 'clear' ELSE 'none' END AS kept "
        "FROM backend_MemberManagement_ToolUser ORDER BY Userid",
        {});
    std::vector<User> users;
    for (auto& rows = *result.rows; !rows.eof(); rows.next())
        users.push_back({Integer(rows, "Userid"), Text(rows, "Account"), Integer(rows, "Authority"),
                         Integer(rows, "Repertory"), Text(rows, "kept")});
    return users;
}

bool removeUser(db::Connection& connection, const std::string& account) {
    return connection
               .execute("DELETE FROM backend_MemberManagement_ToolUser WHERE Account = ?",
                        {account})
               .affected > 0;
}

}  // namespace dbtool
