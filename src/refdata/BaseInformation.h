#pragma once
// Command 4: all reference data a client's forms need, in one answer, read
// afresh from the database. It always answers, with an empty error text and
// whatever the loaders managed to read.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/LoginMessages.h"

namespace refdata {

void HandleBaseInformation(core::CommandContext& ctx,
                           const protocol::KV_BaseInformation_Request& request,
                           protocol::KV_BaseInformation_Reply& reply, mox::String_T& errorText);

}  // namespace refdata
