#pragma once
// The steps every reference-data and notice handler is made of, so that each
// handler reads as: connection test, permission, statements, reply.
//
// Thread contract: service thread only, like the handlers themselves.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/CommandContext.h"
#include "core/LoggedInUsers.h"
#include "db/Ado.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"
#include "protocol/Outcomes.h"

namespace core {

inline constexpr const char* kConnectionFailed = "数据库连接失败";
inline constexpr const char* kNotPermitted = protocol::wire::outcome::kNotPermitted;

// Connection test, stop variant: false (errorText "数据库连接失败", logged)
// when the connection is unusable; one found down is reopened first, at most
// once a second (Ostrel_QueryFromDB::EnsureOpen).
bool ConnectionReady(CommandContext& ctx, mox::String_T& errorText);

// The permission walk for the request's user over this connection; false
// (errorText "1") when no record admits the request. withUser, when given,
// runs under the list lock with the admitting record.
bool Permitted(CommandContext& ctx, int32_t uid, AuthorityRule rule, mox::String_T& errorText,
               const std::function<void(LoggedInUser&)>& withUser = {});

// A statement of a handler: logged ("%s") just before it runs, then run with
// the read pattern. A failure is logged with tagFormat and whistled, and
// errorText holds the database message. False when it failed. Execute's
// rowsChanged, when given, receives the number of rows the statement changed.
bool Query(CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
           const mox::String_T& sql, const db::DbParams& params,
           const std::function<void(const db::DbRow&)>& onRow);
bool Execute(CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
             const mox::String_T& sql, const db::DbParams& params, int* rowsChanged = nullptr);

// A statement as a subsystem declares it, once, with its tag: handlers run it
// by name, and its failure is logged with tagFormat. The one part of a text
// that differs between the database servers, their current local date-time
// (db::Dialect::now), is written kServerNow and filled in for the session's
// server when the statement runs.
struct Statement {
    const char* tagFormat;
    const char* sql;
};
inline constexpr std::string_view kServerNow = "{now}";

// The statement's text for the session's database server.
mox::String_T TextFor(const CommandContext& ctx, const Statement& statement);

inline bool Query(CommandContext& ctx, mox::String_T& errorText, const Statement& statement,
                  const db::DbParams& params, const std::function<void(const db::DbRow&)>& onRow) {
    return Query(ctx, errorText, statement.tagFormat, TextFor(ctx, statement), params, onRow);
}
inline bool Execute(CommandContext& ctx, mox::String_T& errorText, const Statement& statement,
                    const db::DbParams& params, int* rowsChanged = nullptr) {
    return Execute(ctx, errorText, statement.tagFormat, TextFor(ctx, statement), params,
                   rowsChanged);
}

// The answer to an operation code the client never sends; nothing is written.
mox::String_T UnknownOperationText(int32_t operation);

// Bound values.
inline db::DbValue Text(const mox::String_T& s) {
    return std::string(s);
}
inline db::DbValue Int(long long v) {
    return v;
}

}  // namespace core
