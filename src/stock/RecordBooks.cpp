#include "stock/RecordBooks.h"

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Time.h"

namespace stock {

using core::Permitted;
using core::Query;
using core::Text;

namespace {

// The length of a send number, year-MM-DD-NNN, in characters.
constexpr std::size_t kSendNumberLength = 14;

mox::String_T Translated(const db::DbRow& row, const char* column,
                         const std::function<mox::String_T(const mox::String_T&)>& lookup) {
    mox::String_T name;
    return row.get(column, name) ? lookup(name) : mox::String_T();
}

}  // namespace

mox::String_T ItemBodyOf(core::CommandContext& ctx, const db::DbRow& row, const char* column) {
    return Translated(row, column,
                      [&](const auto& name) { return ctx.refs.GetItemBodyByName(name); });
}

mox::String_T ShipperBodyOf(core::CommandContext& ctx, const db::DbRow& row, const char* column) {
    return Translated(row, column,
                      [&](const auto& name) { return ctx.refs.GetShipperBodyByName(name); });
}

mox::String_T RepertoryNameOf(core::CommandContext& ctx, const db::DbRow& row, const char* column) {
    return Translated(row, column, [&](const auto& id) {
        return ctx.refs.GetRepertoryById(mox::parseInt(id)).repertory_name;
    });
}

mox::String_T Today() {
    // The clock is read once and only the time of day is cleared: 16:42:10 becomes 00:00:00 of the
    // same local day.
    mox::LocalTime day = mox::Time::now().getLocalTime();
    day.hour = day.minute = day.second = 0;
    return mox::formatDateTime(day);
}

void LookUpBySendNumber(core::CommandContext& ctx, const core::Statement& statement,
                        const mox::String_T& sendNumber, mox::String_T& errorText,
                        const std::function<void(const db::DbRow&)>& onRow) {
    bool found = false;
    const bool read =
        Query(ctx, errorText, statement, {Text(sendNumber)}, [&](const db::DbRow& row) {
            found = true;
            onRow(row);
        });
    if (!read)
        errorText = "查询格式错误！";
    else if (!found)
        errorText = "查不到订单号！";
}

void ReadOrderRows(core::CommandContext& ctx, int32_t uid, const mox::String_T& sendNumber,
                   const core::Statement& statement, mox::String_T& errorText,
                   const std::function<void(const db::DbRow&)>& onRow) {
    if (!Permitted(ctx, uid, core::AuthorityRule::AtLeast3, errorText))
        return;
    if (sendNumber.codePointLength() != kSendNumberLength) {
        errorText = "输入错误！";
        return;
    }
    ctx.refs.LoadIfNeverLoaded(ctx.db, {core::ReferenceCaches::Cache::Shipper});
    LookUpBySendNumber(ctx, statement, sendNumber, errorText, onRow);
}

}  // namespace stock
