#pragma once
// The order commands besides shipping: drop (20) and restore (21) a parcel,
// hand it to a third party (22), correct a tracking number (28), check which
// orders are shipped (30), complete an address (49) and mark orders shipped
// from an ERP export (51).
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "orders/ShipmentTextSender.h"
#include "protocol/OrderMessages.h"

namespace orders {

void DropWaitingOrder(core::CommandContext& ctx,
                      const protocol::KV_HandleStateOther_Request& request,
                      protocol::KV_HandleStateOther_Reply& reply, mox::String_T& errorText);
void RestoreDroppedOrder(core::CommandContext& ctx,
                         const protocol::KV_HandleStateOther_Request& request,
                         protocol::KV_HandleStateOther_Reply& reply, mox::String_T& errorText);
// texts: where the shipment text goes; none: it is not sent.
void SetStateThirdSent(core::CommandContext& ctx, ShipmentTextSender* texts,
                       const protocol::KV_SetStateThirdSent_Request& request,
                       protocol::KV_SetStateThirdSent_Reply& reply, mox::String_T& errorText);
void HandSentExpressNumber(core::CommandContext& ctx,
                           const protocol::KV_HandSentExpressNumber_Request& request,
                           protocol::KV_HandSentExpressNumber_Reply& reply,
                           mox::String_T& errorText);
void CheckSentOrder(core::CommandContext& ctx, const protocol::KV_CheckSentOrder_Request& request,
                    protocol::KV_CheckSentOrder_Reply& reply, mox::String_T& errorText);
void UpdateWaitforSendOrder(core::CommandContext& ctx,
                            const protocol::KV_GoodsTable_UpdateWaitforSendOrder_Request& request,
                            protocol::KV_GoodsTable_Reply& reply, mox::String_T& errorText);
void ImportErpSend(core::CommandContext& ctx, const protocol::KV_ImportErpSend_Request& request,
                   protocol::KV_ImportErpSend_Reply& reply, mox::String_T& errorText);

inline constexpr const char* kExpressNumberFailed = "查询格式错误！";
inline constexpr const char* kNoSendNumberToUpdate = "待修改的发货号为空！";
// The warning for a line of 51 whose order id is empty: its line number
// (from 1) and tracking number.
inline constexpr const char* kEmptyErpOrderId =
    "导入erp已发货订单：第 %zu 行订单号为空，未导入（快递单号 %s）";

}  // namespace orders
