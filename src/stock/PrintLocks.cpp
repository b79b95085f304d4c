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

// Locks the send numbers in order under the list lock and stops at the first
// that is held or out of stock; a user id that is not logged in here locks
// nothing and reports success.
void LockInOrder(CommandContext& ctx, int32_t uid, std::span<const mox::String_T> sendNumbers,
                 mox::String_T& errorText) {
    ctx.users.WithLock([&](std::list<LoggedInUser>& users) {
        // A bulk request computes the stock of all its orders' items at once.
        std::optional<StockPrefetch> prefetch;
        if (sendNumbers.size() > 1)
            if (const LoggedInUser* user = Requester(ctx, users, uid))
                prefetch = PrefetchStock(ctx, sendNumbers, user->repertory);
        for (const mox::String_T& sendNumber : sendNumbers) {
            if (HeldByAnyone(users, sendNumber)) {
                errorText = kHeldText;
                mox::Log::message("数据已被锁定！");
                return;
            }
            LoggedInUser* user = Requester(ctx, users, uid);
            if (!user)
                continue;
            if (!CheckRepertoryAble(ctx, sendNumber, user->repertory,
                                    prefetch ? &*prefetch : nullptr)) {
                mox::Log::message("发货号：%s 无法被uid为 %d 的用户锁定，因为库存不足",
                                  sendNumber.c_str(), uid);
                errorText = kOutOfStockText;
                return;
            }
            user->printLock = sendNumber;
            mox::Log::message("发货号：%s 被uid为 %d 的用户锁定", sendNumber.c_str(), uid);
        }
    });
}

}  // namespace

void PrintLockCheck(CommandContext& ctx, const KV_PrintLockCheck_Request& request,
                    KV_PrintLockCheck_Reply&, mox::String_T& errorText) {
    LockInOrder(ctx, request.user_id, std::span(&request.send_number, 1), errorText);
}

void BulkPrintLockCheck(CommandContext& ctx, const KV_BulkPrintLockCheck_Request& request,
                        KV_BulkPrintLockCheck_Reply&, mox::String_T& errorText) {
    LockInOrder(ctx, request.user_id, request.send_numbers, errorText);
}

}  // namespace stock
