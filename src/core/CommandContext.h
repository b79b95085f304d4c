#pragma once
// What a command handler works with: the database session, the list of
// logged-in users, the reference caches, and the connection the request came
// over. The dispatcher builds one per command on the service thread.
//
// Every handler has the form
//   void Handler(CommandContext& ctx, const Request& request, Reply& reply,
//                mox::String_T& errorText);
// It fills the reply and may set errorText, which the dispatcher copies into
// the reply's error text field.

#include <cstdint>

class Ostrel_QueryFromDB;
class LoggedInUsers;
namespace refdata {
class ReferenceCaches;
}

struct CommandContext {
    Ostrel_QueryFromDB& db;
    LoggedInUsers& users;
    refdata::ReferenceCaches& refs;
    // Connection number of the connection the request came over. A request's
    // user id counts only for a user who logged in over this connection.
    uint32_t connectionNumber;
};
