#include "orders/OrderImport.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/ThreadAnnotations.h"
#include "mox/Time.h"
#include "orders/ImportBatch.h"
#include "orders/OrderRows.h"
#include "orders/OrderStatements.h"
#include "orders/SendNumber.h"

namespace orders {

namespace {

using core::Int;
using core::Text;

using statements::kImportTag;

constexpr const char* kHaiXinShipper = "haixin";

// Texts of the session's type, made once: the statements run per order.
const mox::String_T kExistsSql = statements::kOrderExists.sql;
const mox::String_T kCountSql = statements::kSendNumbersAfter.sql;
const mox::String_T kInsertSql = statements::kOrderInsert.sql;

// The send numbers of the orders stored by one request. The day's numbers
// are counted once (and again after midnight); the next ones follow in
// memory, which gives the numbers a count per order would give as long as
// nobody else stores a number meanwhile: the caller holds the numbering lock.
class SendNumbers {
public:
    explicit SendNumbers(core::CommandContext& ctx, mox::String_T& errorText)
        : ctx_(ctx), errorText_(errorText) {}

    bool Next(mox::String_T& sendNumber) {
        if (const int64_t now = mox::time(); now != checkedAt_) {
            checkedAt_ = now;
            std::string prefix = SendNumberPrefix(mox::Time(now).getLocalTime());
            if (prefix != prefix_ && !Count(std::move(prefix)))
                return false;
        }
        sendNumber = prefix_ + "-";
        if (counted_)
            sendNumber += SequenceText(next_++);
        return true;
    }

private:
    // The number of send numbers that sort after the day's prefix.
    bool Count(std::string prefix) {
        mox::Log::message("\t%s", kCountSql.c_str());
        counted_ = false;
        if (!ctx_.db.ReadRows(errorText_, statements::kSendNumbersAfter.tagFormat, kCountSql,
                              {Text(prefix)}, [&](const db::DbRow& row) {
                                  mox::String_T count;
                                  if (row.get("count", count)) {
                                      next_ = mox::parseDecimal(count);
                                      counted_ = true;
                                  }
                              }))
            return false;
        prefix_ = std::move(prefix);
        return true;
    }

    core::CommandContext& ctx_;
    mox::String_T& errorText_;
    int64_t checkedAt_ = -1;
    std::string prefix_;
    bool counted_ = false;  // false: the count gave nothing, the numbers end with "-"
    long long next_ = 0;
};

// Stores the prepared orders in transactions of needs.batchRows rows.
// The reply's counters take the orders of a transaction only once it has
// committed (orders that need none count at once), so after a failure they
// tell exactly what the table holds of the batch.
//
// A transaction holds the database's write lock from its first insert to
// its commit, and every other command that writes waits for it meanwhile.
// So each transaction's orders are looked up first, and the transaction
// holds only their inserts. The numbering lock, held throughout, keeps any
// other import or reissue from storing an order in between.
class Store {
public:
    Store(core::CommandContext& ctx, const ImportNeeds& needs,
          const protocol::KV_ImportOrder_Request& r, const ImportBatch& batch,
          const std::vector<mox::String_T>& dates, mox::String_T& errorText)
        : ctx_(ctx),
          needs_(needs),
          r_(r),
          prepared_(batch.orders),
          dates_(dates),
          errorText_(errorText) {}

    // False when a statement failed; the open transaction is rolled back.
    bool Run(protocol::KV_ImportOrder_Reply& reply) {
        struct RollBackUnlessDone {
            db::Ostrel_QueryFromDB& db;
            ~RollBackUnlessDone() {
                if (db.inTransaction())
                    db.RollbackTransaction();
            }
        } rollBack{ctx_.db};
        mox::MutexLock numbering(needs_.locks.sendNumbers);
        SendNumbers sendNumbers(ctx_, errorText_);
        const std::size_t batchRows = std::max<std::size_t>(needs_.batchRows, 1);
        std::vector<std::size_t> inserts;
        for (std::size_t next = 0; next < prepared_.size();) {
            inserts.clear();
            if (!Plan(next, batchRows, inserts, reply))
                return false;
            if (!inserts.empty() && !InsertAll(inserts, sendNumbers, reply))
                return false;
            Settle(reply);
        }
        return true;
    }

private:
    // Looks up the orders from next on until batchRows of them are to be
    // inserted; next ends after the last one looked at. Orders before the
    // first to be inserted count at once, the rest with the transaction.
    bool Plan(std::size_t& next, std::size_t batchRows, std::vector<std::size_t>& inserts,
              protocol::KV_ImportOrder_Reply& reply) {
        // One transaction that only reads: SQLite would otherwise open one
        // for every look-up.
        if (!ctx_.db.BeginTransaction(errorText_, kImportTag, db::Ostrel_QueryFromDB::Access::Read))
            return false;
        if (!LookUp(next, batchRows, inserts, reply))
            return false;
        return ctx_.db.CommitTransaction(errorText_, kImportTag);
    }

    bool LookUp(std::size_t& next, std::size_t batchRows, std::vector<std::size_t>& inserts,
                protocol::KV_ImportOrder_Reply& reply) {
        // The order ids to be inserted, as a comparison that ignores case
        // and trailing blanks (SQL Server's default collation) would see
        // them: an order id again is looked up once the first is stored.
        std::unordered_set<std::string> planned;
        for (; next < prepared_.size() && inserts.size() < batchRows; ++next) {
            protocol::KV_ImportOrder_Reply& counters = inserts.empty() ? reply : pending_;
            if (!prepared_[next].meal) {
                ++counters.unmapped;
                continue;
            }
            const mox::String_T& orderId = r_.order_ids[next];
            std::string key = ComparedAs(orderId);
            if (planned.count(key) > 0)
                break;
            bool exists = false;
            if (!ctx_.db.ReadRows(errorText_, statements::kOrderExists.tagFormat, kExistsSql,
                                  {Text(orderId)}, [&](const db::DbRow&) { exists = true; }))
                return false;
            if (exists) {
                mox::Log::message("已存在");
                ++counters.existing;
            } else {
                inserts.push_back(next);
                planned.insert(std::move(key));
            }
        }
        return true;
    }

    static std::string ComparedAs(std::string_view orderId) {
        // npos + 1 is 0: an id of blanks only compares as the empty one.
        std::string key(orderId.substr(0, orderId.find_last_not_of(' ') + 1));
        std::transform(key.begin(), key.end(), key.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return key;
    }

    // The inserts in a transaction, committed at the end; or earlier, once
    // it has held the write lock for kLeastHold while another session
    // waits to write, and then the rest in the next transaction. Alone, an
    // import still writes ImportBatchRows rows a commit; beside the staff's
    // writes (a shipment waits for the whole transaction under way) none
    // of them waits longer than that.
    bool InsertAll(const std::vector<std::size_t>& inserts, SendNumbers& sendNumbers,
                   protocol::KV_ImportOrder_Reply& reply) {
        auto began = std::chrono::steady_clock::now();
        if (!Begin())
            return false;
        for (std::size_t k = 0; k < inserts.size(); ++k) {
            if (!Insert(inserts[k], sendNumbers))
                return false;
            mox::Log::message("导入成功");
            ++pending_.inserted;
            if (k + 1 == inserts.size())
                continue;
            const auto now = std::chrono::steady_clock::now();
            if (now - began < kLeastHold || !ctx_.db.othersWaitToWrite())
                continue;
            if (!ctx_.db.CommitTransaction(errorText_, kImportTag))
                return false;
            Settle(reply);
            began = now;
            if (!Begin())
                return false;
        }
        return ctx_.db.CommitTransaction(errorText_, kImportTag);
    }

    bool Begin() {
        if (!ctx_.db.BeginTransaction(errorText_, kImportTag))
            return false;
        // Once per transaction: the same text for every row of it, and a
        // line per row would cost more than its insert.
        mox::Log::message("%s", kInsertSql.c_str());
        return true;
    }

    static constexpr std::chrono::milliseconds kLeastHold{10};

    // Stores order i under the next send number.
    bool Insert(std::size_t i, SendNumbers& sendNumbers) {
        const PreparedOrder& order = prepared_[i];
        const MappedMeal& meal = *order.meal;
        mox::String_T sendNumber;
        if (!sendNumbers.Next(sendNumber))
            return false;
        return ctx_.db.Run(
            errorText_, statements::kOrderInsert.tagFormat, kInsertSql,
            {Text(meal.type), Text(r_.consignee_names[i]), Text(r_.phones[i]),
             Text(r_.provinces[i]), Text(r_.cities[i]), Text(r_.counties[i]), Text(r_.addresses[i]),
             Text(kHaiXinShipper), Text(r_.order_ids[i]), Int(kWaiting), Text(sendNumber),
             Text(dates_[i]), Text(meal.item1), Text(meal.item2), Text(meal.item3),
             Text(order.price), Text(r_.quantities[i])});
    }

    void Settle(protocol::KV_ImportOrder_Reply& reply) {
        reply.inserted += pending_.inserted;
        reply.existing += pending_.existing;
        reply.unmapped += pending_.unmapped;
        pending_ = {};
    }

    core::CommandContext& ctx_;
    const ImportNeeds& needs_;
    const protocol::KV_ImportOrder_Request& r_;
    const std::vector<PreparedOrder>& prepared_;
    const std::vector<mox::String_T>& dates_;
    mox::String_T& errorText_;
    protocol::KV_ImportOrder_Reply pending_;
};

}  // namespace

void ImportOrder(core::CommandContext& ctx, const ImportNeeds& needs,
                 const protocol::KV_ImportOrder_Request& request,
                 protocol::KV_ImportOrder_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText) ||
        !core::Permitted(ctx, request.user_id, core::AuthorityRule::OneOrAtLeast3, errorText))
        return;
    // Refused as a whole before anything is written, rather than stopped
    // halfway at a short list, an empty order id, a bad date or a long text.
    std::vector<mox::String_T> createDates;
    if (!CheckImportBatch(request, createDates, errorText))
        return;
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    ctx.refs.LoadHaiXinTradeMap(ctx.db);
    const ImportBatch prepared = PrepareImportBatch(ctx.refs, request);
    if (!TextsFitTheirColumns(request, prepared, errorText))
        return;

    // On a failure the counters still tell what was stored before it, and
    // errorText holds the database's message.
    if (Store(ctx, needs, request, prepared, createDates, errorText).Run(reply))
        errorText = "0";
}

}  // namespace orders
