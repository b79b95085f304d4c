#pragma once
// The two marketplace mapping tables: Taobao variant text → item body (40)
// and HaiXin product text → set-meal body (45). Operation 0 lists, 1 renames
// an entry, 2 adds one; every accepted request answers with the whole table
// and reloads the command's map.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/RefDataMessages.h"

namespace refdata {

void HandleTaobaoMappingTab(core::CommandContext& ctx,
                            const protocol::KV_TaobaoMappingTab_Request& request,
                            protocol::KV_TaobaoMappingTab_Reply& reply, mox::String_T& errorText);
void HandleHaiXinMappingTab(core::CommandContext& ctx,
                            const protocol::KV_HaiXinMappingTab_Request& request,
                            protocol::KV_HaiXinMappingTab_Reply& reply, mox::String_T& errorText);

}  // namespace refdata
