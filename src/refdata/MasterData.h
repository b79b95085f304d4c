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
#include "protocol/RefDataMessages.h"
#include "mox/String.h"

namespace refdata {

void HandleGoodsTable(CommandContext& ctx, const KV_ReadGoodsTable_Request& request,
                      KV_ReadGoodsTable_Reply& reply, mox::String_T& errorText);
void HandleChannelTable(CommandContext& ctx, const KV_ReadChannelTable_Request& request,
                        KV_ReadChannelTable_Reply& reply, mox::String_T& errorText);
void HandleSetMealTable(CommandContext& ctx, const KV_ReadSetMealTable_Request& request,
                        KV_ReadSetMealTable_Reply& reply, mox::String_T& errorText);
void HandleRepertoryTable(CommandContext& ctx, const KV_ReadRepertory_Request& request,
                          KV_ReadRepertory_Reply& reply, mox::String_T& errorText);

}  // namespace refdata
