#include "stock/PrintLocks.h"

#include <list>
#include <optional>
#include <span>

#include "core/LoggedInUsers.h"
#include "mox/Log.h"
#include "stock/StockCheck.h"

namespace stock {

namespace {

constexpr const char* kHeldText = "该条数据正在被他人打印！！！";
constexpr const char* kOutOfStockText = "库存不足,请联系管理员补足库存";

bool HeldByAnyone(const std::list<LoggedInUser>& users, const mox::String_T& sendNumber) {
    for (const LoggedInUser& user : users)
        if (!user.printLock.empty() && user.printLock == sendNumber)
            return true;
    return false;
}

// The requesting user's record: a user id counts only for the user who
// logged in over the connection the request came from.
LoggedInUser* Requester(CommandContext& ctx, std::list<LoggedInUser>& users, int32_t uid) {
    for (LoggedInUser& user : users)
        if (user.uid == uid && user.connectionNumber == ctx.connectionNumber)
            return &user;
    return nullptr;
}

// The repertory of the requesting user, read under the list lock; none when
// the user id is not logged in over this connection.
std::optional<int32_t> RequesterRepertory(CommandContext& ctx, int32_t uid) {
    std::optional<int32_t> repertory;
    ctx.users.WithLock([&](std::list<LoggedInUser>& users) {
        if (const LoggedInUser* user = Requester(ctx, users, uid))
            repertory = user->repertory;
    });
    return repertory;
}

// Locks the send numbers in order and stops at the first that is held or
// out of stock; a user id that is not logged in here locks nothing and
// reports success. Every print-lock decision of the server is taken under
// the print-lock lock, so no other lane can take a number between the test
// that nobody holds it and its recording; the list lock is held only for
// each short look at the list, never across the stock check's statements.
void LockInOrder(CommandContext& ctx, core::SerialLocks& locks, int32_t uid,
                 std::span<const mox::String_T> sendNumbers, mox::String_T& errorText) {
    mox::MutexLock decision(locks.printLocks);
    // A bulk request computes the stock of all its orders' items at once.
    std::optional<StockPrefetch> prefetch;
    if (sendNumbers.size() > 1)
        if (const std::optional<int32_t> repertory = RequesterRepertory(ctx, uid))
            prefetch = PrefetchStock(ctx, sendNumbers, *repertory);
    for (const mox::String_T& sendNumber : sendNumbers) {
        bool held = false;
        std::optional<int32_t> repertory;
        ctx.users.WithLock([&](std::list<LoggedInUser>& users) {
            held = HeldByAnyone(users, sendNumber);
            if (const LoggedInUser* user = held ? nullptr : Requester(ctx, users, uid))
                repertory = user->repertory;
        });
        if (held) {
            errorText = kHeldText;
            mox::Log::message("数据已被锁定！");
            return;
        }
        if (!repertory)
            continue;
        if (!CheckRepertoryAble(ctx, sendNumber, *repertory, prefetch ? &*prefetch : nullptr)) {
            mox::Log::message("发货号：%s 无法被uid为 %d 的用户锁定，因为库存不足",
                              sendNumber.c_str(), uid);
            errorText = kOutOfStockText;
            return;
        }
        // A logout meanwhile took the record, and with it the lock to be.
        bool recorded = false;
        ctx.users.WithLock([&](std::list<LoggedInUser>& users) {
            if (LoggedInUser* user = Requester(ctx, users, uid)) {
                user->printLock = sendNumber;
                recorded = true;
            }
        });
        if (recorded)
            mox::Log::message("发货号：%s 被uid为 %d 的用户锁定", sendNumber.c_str(), uid);
    }
}

}  // namespace

void PrintLockCheck(CommandContext& ctx, core::SerialLocks& locks,
                    const KV_PrintLockCheck_Request& request, KV_PrintLockCheck_Reply&,
                    mox::String_T& errorText) {
    LockInOrder(ctx, locks, request.user_id, std::span(&request.send_number, 1), errorText);
}

void BulkPrintLockCheck(CommandContext& ctx, core::SerialLocks& locks,
                        const KV_BulkPrintLockCheck_Request& request, KV_BulkPrintLockCheck_Reply&,
                        mox::String_T& errorText) {
    LockInOrder(ctx, locks, request.user_id, request.send_numbers, errorText);
}

}  // namespace stock
