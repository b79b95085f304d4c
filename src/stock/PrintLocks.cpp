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

// A number is held while a user holds it or a request is claiming it for one.
bool HeldByAnyone(const std::list<core::LoggedInUser>& users, const mox::String_T& sendNumber) {
    for (const core::LoggedInUser& user : users)
        if ((!user.printLock.empty() && user.printLock == sendNumber) ||
            (!user.printClaim.empty() && user.printClaim == sendNumber))
            return true;
    return false;
}

// The requesting user's record: a user id counts only for the user who
// logged in over the connection the request came from.
core::LoggedInUser* Requester(core::CommandContext& ctx, std::list<core::LoggedInUser>& users,
                              int32_t uid) {
    for (core::LoggedInUser& user : users)
        if (user.uid == uid && user.connectionNumber == ctx.connectionNumber)
            return &user;
    return nullptr;
}

// The repertory of the requesting user, read under the list lock; none when
// the user id is not logged in over this connection.
std::optional<int32_t> RequesterRepertory(core::CommandContext& ctx, int32_t uid) {
    std::optional<int32_t> repertory;
    ctx.users.WithLock([&](std::list<core::LoggedInUser>& users) {
        if (const core::LoggedInUser* user = Requester(ctx, users, uid))
            repertory = user->repertory;
    });
    return repertory;
}

// Locks the send numbers in order and stops at the first that is held or
// out of stock; a user id that is not logged in here locks nothing and
// reports success. The test that nobody holds a number and the claim of it
// are one step under the list lock, so two users never both get one number;
// the stock check then runs outside every lock (other lanes lock other
// numbers meanwhile) and the claim becomes the lock, or is dropped. The
// number the user held before stays held until then, so a refused request
// leaves it as it was.
void LockInOrder(core::CommandContext& ctx, int32_t uid, std::span<const mox::String_T> sendNumbers,
                 mox::String_T& errorText) {
    // A bulk request computes the stock of all its orders' items at once.
    std::optional<StockPrefetch> prefetch;
    if (sendNumbers.size() > 1)
        if (const std::optional<int32_t> repertory = RequesterRepertory(ctx, uid))
            prefetch = PrefetchStock(ctx, sendNumbers, *repertory);
    for (const mox::String_T& sendNumber : sendNumbers) {
        bool held = false;
        std::optional<int32_t> repertory;
        ctx.users.WithLock([&](std::list<core::LoggedInUser>& users) {
            held = HeldByAnyone(users, sendNumber);
            if (core::LoggedInUser* user = held ? nullptr : Requester(ctx, users, uid)) {
                user->printClaim = sendNumber;
                repertory = user->repertory;
            }
        });
        if (held) {
            errorText = kHeldText;
            mox::Log::message("数据已被锁定！");
            return;
        }
        if (!repertory)
            continue;
        bool inStock = false;
        bool recorded = false;
        {
            // The claim ends however the check ends, and becomes the lock
            // only when the stock suffices. A logout meanwhile took the
            // record, and with it the claim.
            struct EndClaim {
                core::CommandContext& ctx;
                int32_t uid;
                const bool& inStock;
                bool& recorded;
                ~EndClaim() {
                    ctx.users.WithLock([&](std::list<core::LoggedInUser>& users) {
                        if (core::LoggedInUser* user = Requester(ctx, users, uid)) {
                            if (inStock) {
                                user->printLock = user->printClaim;
                                recorded = true;
                            }
                            user->printClaim.clear();
                        }
                    });
                }
            } end{ctx, uid, inStock, recorded};
            inStock =
                CheckRepertoryAble(ctx, sendNumber, *repertory, prefetch ? &*prefetch : nullptr);
        }
        if (!inStock) {
            mox::Log::message("发货号：%s 无法被uid为 %d 的用户锁定，因为库存不足",
                              sendNumber.c_str(), uid);
            errorText = kOutOfStockText;
            return;
        }
        if (recorded)
            mox::Log::message("发货号：%s 被uid为 %d 的用户锁定", sendNumber.c_str(), uid);
    }
}

}  // namespace

void PrintLockCheck(core::CommandContext& ctx, const protocol::KV_PrintLockCheck_Request& request,
                    protocol::KV_PrintLockCheck_Reply&, mox::String_T& errorText) {
    LockInOrder(ctx, request.user_id, std::span(&request.send_number, 1), errorText);
}

void BulkPrintLockCheck(core::CommandContext& ctx,
                        const protocol::KV_BulkPrintLockCheck_Request& request,
                        protocol::KV_BulkPrintLockCheck_Reply&, mox::String_T& errorText) {
    LockInOrder(ctx, request.user_id, request.send_numbers, errorText);
}

}  // namespace stock
