#include "core/HandlerSteps.h"

#include "db/Dialect.h"
#include "mox/Log.h"

namespace core {

bool ConnectionReady(CommandContext& ctx, mox::String_T& errorText) {
    if (ctx.db.EnsureOpen())
        return true;
    mox::Log::error("%s", kConnectionFailed);
    mox::Log::whistle(false);
    errorText = kConnectionFailed;
    return false;
}

bool Permitted(CommandContext& ctx, int32_t uid, AuthorityRule rule, mox::String_T& errorText,
               const std::function<void(LoggedInUser&)>& withUser) {
    // The uid in a request is only a claim, so the record must also belong to the connection the
    // request came over.
    if (ctx.users.WithPermittedUser(uid, ctx.connectionNumber, rule, withUser))
        return true;
    errorText = kNotPermitted;
    return false;
}

bool Query(CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
           const mox::String_T& sql, const db::DbParams& params,
           const std::function<void(const db::DbRow&)>& onRow) {
    mox::Log::message("%s", sql.c_str());
    // Carry-on: a handler that must stop on a bad connection has tested it
    // already; otherwise execute reopens it or reports the failure.
    return ctx.db.ReadRows(errorText, tagFormat, sql, params, onRow,
                           db::Ostrel_QueryFromDB::OnInvalid::CarryOn);
}

bool Execute(CommandContext& ctx, mox::String_T& errorText, const char* tagFormat,
             const mox::String_T& sql, const db::DbParams& params, int* rowsChanged) {
    mox::Log::message("%s", sql.c_str());
    return ctx.db.Run(errorText, tagFormat, sql, params, db::Ostrel_QueryFromDB::OnInvalid::CarryOn,
                      rowsChanged);
}

mox::String_T TextFor(const CommandContext& ctx, const Statement& statement) {
    std::string text = statement.sql;
    if (const std::size_t at = text.find(kServerNow); at != std::string::npos)
        text.replace(at, kServerNow.size(), ctx.db.dialect().now());
    return text;
}

mox::String_T UnknownOperationText(int32_t operation) {
    return mox::String_T::printf("不支持的操作类型[%d]", operation);
}

}  // namespace core
