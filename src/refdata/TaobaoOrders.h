#pragma once
// Orders sold on Taobao, kept apart from the server's own order table:
// import as pending and confirm as shipped (37), list shipped (38) and
// returned (39) orders, book the return of a shipped order (41).
//
// A line goes: absent → backend_Fennick_TaobaoOrder State -1 (37, mode 0) →
// State 2 (37, mode 1) → a copy in backend_Fennick_TaobaoReturnOrder with
// State 50 (41). Nothing here deletes rows.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/RefDataMessages.h"

namespace refdata {

void ImportTaobaoOrder(core::CommandContext& ctx,
                       const protocol::KV_ImportTaobaoOrder_Request& request,
                       protocol::KV_ImportTaobaoOrder_Reply& reply, mox::String_T& errorText);
void ReadTaobaoSendOrder(core::CommandContext& ctx,
                         const protocol::KV_ReadTaobaoSendOrder_Request& request,
                         protocol::KV_ReadTaobaoSendOrder_Reply& reply, mox::String_T& errorText);
void ReadTaobaoReturnOrder(core::CommandContext& ctx,
                           const protocol::KV_ReadTaobaoSendOrder_Request& request,
                           protocol::KV_ReadTaobaoSendOrder_Reply& reply, mox::String_T& errorText);
void HandleTaobaoSendToReturn(core::CommandContext& ctx,
                              const protocol::KV_HandleTaobaoSendToReturn_Request& request,
                              protocol::KV_HandleTaobaoSendToReturn_Reply& reply,
                              mox::String_T& errorText);

// Texts of the refusals that are not the database's.
inline constexpr const char* kTaobaoListsDiffer = "导入数据各列行数不一致";
inline constexpr const char* kReturnFieldsEmpty = "弃单所需部分字段为空！";
inline constexpr const char* kAlreadyReturned = "该单已被弃，勿重复操作！";
inline constexpr const char* kNoShippedOrder = "未找到对应的已发货订单！";

}  // namespace refdata
