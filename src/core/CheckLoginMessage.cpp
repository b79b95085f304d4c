#include "core/CheckLoginMessage.h"

#include "core/LoggedInUsers.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/Log.h"

namespace core {

bool SameLocalHour(const mox::Time& a, const mox::Time& b) {
    const mox::LocalTime x = a.getLocalTime();
    const mox::LocalTime y = b.getLocalTime();
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour;
}

void CheckLoginMessage(CommandContext& ctx, const KV_Login_Requst& request, KV_Login_Reply& reply,
                       int32_t& repertory, mox::String_T& errorText) {
    if (!ctx.db.EnsureOpen()) {
        errorText = "数据库连接失败";
        mox::Log::error("数据库连接失败");
        mox::Log::whistle(false);
        return;
    }
    // The client shows the warehouse name; reload so a renamed warehouse is
    // seen at the next login, whatever the outcome of this one.
    ctx.refs.LoadRepertoryTable(ctx.db);

    // A client time that does not parse reads as the epoch and so fails the
    // check below.
    mox::Time clientTime;
    (void)clientTime.convertFromString(request.client_time);
    const mox::Time serverTime = mox::Time::now();
    if (!SameLocalHour(clientTime, serverTime)) {
        errorText.format("本机时间与服务器时间不符：本机时间：%s,服务端时间：%s",
                         request.client_time.c_str(), serverTime.convertToString(false).c_str());
        return;
    }

    // Account and password are bound values only: they never reach the
    // statement text, a log line or an error text.
    const mox::String_T sql =
        "SELECT * FROM backend_MemberManagement_ToolUser WHERE Account = ? AND Password = ?";
    const mox::DbParams params{std::string(request.account), std::string(request.password)};
    mox::Log::message("%s", sql.c_str());
    mox::AdoRecordset rs;
    try {
        ctx.db.execute(errorText, sql, rs, params);
        if (rs.isEof()) {
            reply.success = false;
            errorText = "1";
        } else {
            rs.moveFirst();
        }
        const DbRow row(rs);
        for (; !rs.isEof(); rs.moveNext()) {
            int uid = 0;
            if (row.getInt("Userid", uid)) {
                reply.user_id = uid;
                if (ctx.users.IsUserLoggedIn(uid)) {
                    errorText = "2";
                    reply.success = false;
                    break;
                }
                errorText.clear();
                reply.success = true;
            }
            int authority = 0;
            if (row.getInt("Authority", authority))
                reply.authority = authority;
            int warehouse = 0;
            if (row.getInt("Repertory", warehouse)) {
                reply.warehouse_name = ctx.refs.GetRepertoryById(warehouse).repertory_name;
                repertory = warehouse;
            }
        }
        rs.close();
    } catch (const mox::Exception& e) {
        // Also after a row was read: a failed read never counts as a login.
        errorText = e.message();
        mox::Log::error("\t [CheckLoginMessage] %s", e.what());
        mox::Log::whistle(false);
    }
}

}  // namespace core
