#pragma once
// The login accounts of backend_MemberManagement_ToolUser, as the operator
// keeps them: a password is stored only as its salted hash, and nothing here
// ever prints a password or a hash.

#include <string>
#include <vector>

#include "db/Driver.h"

namespace dbtool {

struct User {
    long long uid = 0;
    std::string account;
    long long authority = 0;
    long long repertory = 0;
    // How the password is kept: "hashed", "clear" (an older row, hashed at
    // its next login) or "none".
    std::string password;
};

// Raised for a request the table refuses (an account or uid in use).
struct UserError {
    std::string reason;
};

// Throws UserError when the account or the uid is taken, db::DriverError
// when a statement fails, mox::Exception when no hash can be made.
void addUser(db::Connection& connection, const User& user, const std::string& password);
// False when there is no such account. Empties the clear column too.
bool setPassword(db::Connection& connection, const std::string& account,
                 const std::string& password);
// By uid.
std::vector<User> listUsers(db::Connection& connection);
// False when there is no such account.
bool removeUser(db::Connection& connection, const std::string& account);

}  // namespace dbtool
