#pragma once
// Print locks (commands 34 and 42): a user may print an order's label only
// while holding its send number, which no other logged-in user holds, and
// only when the order's items are in stock in the user's warehouse. The lock
// is the print-lock field of the user's record in the list of logged-in
// users; notice 35, logout and shipping release it.
//
// The test that nobody holds a number and its claim for the requester are
// one step under the list lock; the stock check runs outside every lock,
// with the number claimed (held for everyone else), and the claim then
// becomes the lock or is dropped. So two users never both get one send
// number, and no lane waits for another's stock check. A lost connection's
// logout runs on a lane behind that connection's requests, so it never
// comes between a claim and its end.
//
// Thread contract: any service lane; the list of logged-in users is shared.

#include "core/CommandContext.h"
#include "mox/String.h"
#include "protocol/StockMessages.h"

namespace stock {

void PrintLockCheck(core::CommandContext& ctx, const protocol::KV_PrintLockCheck_Request& request,
                    protocol::KV_PrintLockCheck_Reply& reply, mox::String_T& errorText);
void BulkPrintLockCheck(core::CommandContext& ctx,
                        const protocol::KV_BulkPrintLockCheck_Request& request,
                        protocol::KV_BulkPrintLockCheck_Reply& reply, mox::String_T& errorText);

}  // namespace stock
