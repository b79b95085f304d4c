#pragma once
// Print locks (commands 34 and 42): a user may print an order's label only
// while holding its send number, which no other logged-in user holds, and
// only when the order's items are in stock in the user's warehouse. The lock
// is the print-lock field of the user's record in the list of logged-in
// users; notice 35, logout and shipping release it.
//
// Both commands hold the list lock from the held-by-anyone test through the
// stock check to the lock (42 for its whole list), so no other lock, release
// or logout interleaves. A lost connection's logout runs on the service
// thread, so holding the lock here never stalls the network thread.
//
// Thread contract: service thread only.

#include "core/CommandContext.h"
#include "core/SerialLocks.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

// Every decision is taken under locks.printLocks.
void PrintLockCheck(CommandContext& ctx, core::SerialLocks& locks,
                    const KV_PrintLockCheck_Request& request, KV_PrintLockCheck_Reply& reply,
                    mox::String_T& errorText);
void BulkPrintLockCheck(CommandContext& ctx, core::SerialLocks& locks,
                        const KV_BulkPrintLockCheck_Request& request,
                        KV_BulkPrintLockCheck_Reply& reply, mox::String_T& errorText);

}  // namespace stock
