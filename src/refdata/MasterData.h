#pragma once
// Maintenance of the reference tables by the back-office client: items (5),
// channels, i.e. shippers (6), set meals (7) and the warehouses' express
// addresses (8). For these commands the error text is the outcome: "request"
// after a write, "0" after a listing, an exists text when an insert is
// refused, "1" when the user may not maintain master data. Command 8 answers
// with the warehouse list and "0", or the database message when its update
// failed.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/RefDataMessages.h"

namespace refdata {

void HandleGoodsTable(core::CommandContext& ctx, const protocol::KV_ReadGoodsTable_Request& request,
                      protocol::KV_ReadGoodsTable_Reply& reply, mox::String_T& errorText);
void HandleChannelTable(core::CommandContext& ctx,
                        const protocol::KV_ReadChannelTable_Request& request,
                        protocol::KV_ReadChannelTable_Reply& reply, mox::String_T& errorText);
void HandleSetMealTable(core::CommandContext& ctx,
                        const protocol::KV_ReadSetMealTable_Request& request,
                        protocol::KV_ReadSetMealTable_Reply& reply, mox::String_T& errorText);
void HandleRepertoryTable(core::CommandContext& ctx,
                          const protocol::KV_ReadRepertory_Request& request,
                          protocol::KV_ReadRepertory_Reply& reply, mox::String_T& errorText);

}  // namespace refdata
