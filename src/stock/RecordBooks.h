#pragma once
// Steps shared by the record books of stock: movements, reissues, returns and
// reprints. The reply lists of a listing hold one entry per row, so a NULL
// cell gives the empty text (0 for a number) and the lists stay aligned.
//
// Thread contract: service thread only.

#include <cstdint>
#include <functional>

#include "core/CommandContext.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"

namespace stock {

// Names in a row translated for the client with the caches as they are; a
// NULL cell gives the empty text.
mox::String_T ItemBodyOf(core::CommandContext& ctx, const db::DbRow& row, const char* column);
mox::String_T ShipperBodyOf(core::CommandContext& ctx, const db::DbRow& row, const char* column);
mox::String_T RepertoryNameOf(core::CommandContext& ctx, const db::DbRow& row, const char* column);

// The leading columns of reissue and return records (statements::
// kRecordColumns) into the reply lists of the same names (shipper and items
// as their bodies).
template <class Reply>
void AppendRecordColumns(core::CommandContext& ctx, const db::DbRow& row, Reply& reply) {
    row.append("AddDate", reply.add_dates);
    row.append("Reason", reply.reasons);
    row.append("SendNumber", reply.send_numbers);
    row.append("CusName", reply.customer_names);
    row.append("Phone", reply.phones);
    reply.shipper_bodies.push_back(ShipperBodyOf(ctx, row, "shipper"));
    reply.item_bodies_1.push_back(ItemBodyOf(ctx, row, "item_name_1"));
    reply.item_bodies_2.push_back(ItemBodyOf(ctx, row, "item_name_2"));
    reply.item_bodies_3.push_back(ItemBodyOf(ctx, row, "item_name_3"));
}

// Today's local date as the date-time that the movement rows store (midnight).
mox::String_T Today();

// A look-up by send number (commands 29, 31, 32): onRow for every row of
// the statement, which binds the send number once; errorText "查不到订单号！"
// when no row has it, "查询格式错误！" when the statement failed.
void LookUpBySendNumber(core::CommandContext& ctx, const core::Statement& statement,
                        const mox::String_T& sendNumber, mox::String_T& errorText,
                        const std::function<void(const db::DbRow&)>& onRow);

// The order rows of one send number for commands 29 and 31 (whose preset is
// the empty text), read with the statement (statements::kOrderOfSendNumber
// under the command's tag). Admission (authority 3 or more), the length test
// ("输入错误！"), the rows with onRow, "查不到订单号！" when there is none and
// "查询格式错误！" when the statement failed.
void ReadOrderRows(core::CommandContext& ctx, int32_t uid, const mox::String_T& sendNumber,
                   const core::Statement& statement, mox::String_T& errorText,
                   const std::function<void(const db::DbRow&)>& onRow);

// The single reply fields that commands 29 and 31 fill from an order row; a
// later row overwrites an earlier one, a NULL cell leaves the field alone.
template <class Reply>
void LookUpOrder(core::CommandContext& ctx, int32_t uid, const mox::String_T& sendNumber,
                 const core::Statement& statement, Reply& reply, mox::String_T& errorText) {
    ReadOrderRows(ctx, uid, sendNumber, statement, errorText, [&](const db::DbRow& row) {
        reply.send_number = sendNumber;
        row.get("RealName", reply.customer_name);
        row.get("Phone", reply.phone);
        row.get("Address", reply.address);
        mox::String_T shipper;
        if (row.get("shipper", shipper))
            reply.shipper_body = ctx.refs.GetShipperBodyByName(shipper);
        row.get("Type", reply.order_type);
        if constexpr (requires { reply.order_id; })
            row.get("OrderId", reply.order_id);
    });
}

}  // namespace stock
