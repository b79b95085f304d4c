#pragma once
// The stock commands that need more than the context: the overview (14)
// with the corrections of the settings, the reissue (27), which takes a send
// number under the numbering lock it shares with the order import. The host
// builds one for the whole server; the command table names its members.
//
// Thread contract: const after construction; every lane calls the same
// object (the locks are what keeps the lanes apart).

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"
#include "stock/StockOptions.h"

namespace stock {

class Handlers {
public:
    // locks must outlive the object.
    Handlers(Options options, core::SerialLocks& locks)
        : options_(std::move(options)), locks_(locks) {}

    void StockQuery(core::CommandContext& ctx, const protocol::KV_StockQuery_Request& request,
                    protocol::KV_StockQuery_Reply& reply, mox::String_T& errorText) const;
    void HandleReissue(core::CommandContext& ctx, const protocol::KV_HandleReissue_Request& request,
                       protocol::KV_HandleReissue_Reply& reply, mox::String_T& errorText) const;

private:
    const Options options_;
    core::SerialLocks& locks_;
};

}  // namespace stock
