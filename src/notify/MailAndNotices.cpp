#include "notify/MailAndNotices.h"

#include <string>

#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "db/Dialect.h"
#include "mox/Time.h"

namespace notify {

using core::Execute;
using core::Int;
using core::Query;
using core::Text;

namespace {

// Used both to close the old notices and to insert the new one; if the two differed, older notices
// would stay open.
constexpr const char* kNoticeType = "SENDGOODS";
constexpr const char* kNoticeTitle = "发货通知";

std::string NoticeTable(core::CommandContext& ctx) {
    return ctx.db.dialect().table("dbo", "MSG_SENDGOODS");
}

// The instant timeOfDay on the day of a date text, canonical; false
// (errorText set) when the text is not a date. A day sent with a time of
// day still means that whole day.
bool DayAt(const mox::String_T& day, int hour, int minute, int second, mox::String_T& at,
           mox::String_T& errorText) {
    auto t = mox::parseDateTime(day);
    if (!t) {
        errorText = core::BadDateText(day);
        return false;
    }
    // The parsed time of day is overwritten, so 14:20 on 5 June with 23, 59, 59 becomes 23:59:59
    // on 5 June.
    t->hour = hour;
    t->minute = minute;
    t->second = second;
    at = mox::formatDateTime(*t);
    return true;
}

// Newest first. Notices stamped within the same second keep their order of
// insertion, so "newest" is always the one inserted last.
constexpr const char* kNewestFirst = " ORDER BY CreateTime DESC, ID DESC";

}  // namespace

void ReadMailByType(core::CommandContext& ctx, const protocol::KV_MailReceive_Request& request,
                    protocol::KV_MailReceive_Reply& reply, mox::String_T& errorText) {
    // Both bounds are strict: a mail stamped at exactly 00:00:00 of the first
    // day or 23:59:59 of the last one is not listed.
    mox::String_T after, before;
    if (!DayAt(request.first_day, 0, 0, 0, after, errorText) ||
        !DayAt(request.last_day, 23, 59, 59, before, errorText))
        return;
    std::string sql =
        "SELECT ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time FROM user_mail_tab "
        "WHERE Type = ? AND IsOpen = 0 AND Time > ? AND Time < ?";
    db::DbParams params = {Text(request.type), Text(after), Text(before)};
    if (!request.to_id.empty()) {
        sql += " AND ToID = ?";
        params.push_back(Text(request.to_id));
    }
    sql += " ORDER BY Time DESC, ID DESC";
    Query(ctx, errorText, "\t [Handle_ReadMailByType] %s", sql, params, [&](const db::DbRow& row) {
        protocol::CLetter letter;
        row.getInt("ID", letter.id);
        row.getInt("ServerId", letter.server_id);
        letter.is_open = row.integer("IsOpen") != 0;
        row.get("Type", letter.type);
        row.get("FromID", letter.from_id);
        row.get("ToID", letter.to_id);
        row.get("Title", letter.title);
        row.get("Context", letter.context);
        row.get("Time", letter.time);
        reply.letters.push_back(std::move(letter));
    });
}

void WriteMail(core::CommandContext& ctx, const protocol::KV_MailSend_Request& request,
               protocol::KV_MailSend_Reply&, mox::String_T& errorText) {
    const protocol::CLetter& m = request.letter;
    mox::String_T time;
    if (!core::CanonicalDate(m.time, time, errorText))
        return;
    Execute(
        ctx, errorText, "\t [Handle_WriteMail] %s",
        "INSERT INTO user_mail_tab (ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Int(m.server_id), Int(m.is_open ? 1 : 0), Text(m.type), Text(m.from_id), Text(m.to_id),
         Text(m.title), Text(m.context), Text(time)});
}

void SendGoodsMsgInsert(core::CommandContext& ctx,
                        const protocol::KV_SendGoodsMsgInsert_Request& request,
                        protocol::KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText) {
    constexpr const char* kTag = "\t [Handle_SendGoodsMsgInsert] %s";
    const std::string table = NoticeTable(ctx);
    // Closing the older notices is the one statement that is not logged.
    if (!ctx.db.Run(errorText, kTag, "UPDATE " + table + " SET IsOpen = 0 WHERE Type = ?",
                    {Text(kNoticeType)}))
        return;
    if (!Execute(ctx, errorText, kTag,
                 "INSERT INTO " + table + " (IsOpen, Type, Title, Context) VALUES (?, ?, ?, ?)",
                 {Int(request.message.is_open ? 1 : 0), Text(kNoticeType), Text(kNoticeTitle),
                  Text(request.message.context)}))
        return;
    SendGoodsMsgRequest(ctx, reply, errorText);
}

void SendGoodsMsgUpdate(core::CommandContext& ctx,
                        const protocol::KV_SendGoodsMsgUpdate_Request& request,
                        protocol::KV_SendGoodsMsg_Reply& reply, mox::String_T& errorText) {
    const std::string table = NoticeTable(ctx);
    const std::string newest = ctx.db.dialect().limitSelect(1, "ID FROM " + table + kNewestFirst);
    if (!Execute(ctx, errorText, "\t [Handle_SendGoodsMsgUpdate] %s",
                 "UPDATE " + table + " SET IsOpen = ? WHERE ID = (" + newest + ")",
                 {Int(request.is_open ? 1 : 0)}))
        return;
    SendGoodsMsgRequest(ctx, reply, errorText);
}

void SendGoodsMsgRequest(core::CommandContext& ctx, protocol::KV_SendGoodsMsg_Reply& reply,
                         mox::String_T& errorText) {
    const std::string sql = ctx.db.dialect().limitSelect(
        kNoticeListLength,
        "ID, IsOpen, Type, Title, Context, CreateTime FROM " + NoticeTable(ctx) + kNewestFirst);
    Query(ctx, errorText, "\t [Handle_SendGoodsMsgRequest] %s", sql, {}, [&](const db::DbRow& row) {
        protocol::CSendGoodsMsg msg;
        row.getInt("ID", msg.id);
        msg.is_open = row.integer("IsOpen") != 0;
        row.get("Type", msg.type);
        row.get("Title", msg.title);
        row.get("Context", msg.context);
        row.get("CreateTime", msg.create_time);
        reply.messages.push_back(std::move(msg));
    });
}

}  // namespace notify
