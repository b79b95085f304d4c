#include "orders/OrderImport.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ColumnLimits.h"
#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/ThreadAnnotations.h"
#include "mox/Time.h"
#include "orders/OrderRows.h"
#include "orders/SendNumber.h"

namespace orders {

namespace {

using core::Int;
using core::Text;

constexpr const char* kImportTag = "\t [E_KV_IMPORT] %s";
constexpr const char* kHaiXinSource = "haixin";
constexpr const char* kHaiXinShipper = "haixin";
constexpr std::string_view kOrderTable = "backend_Fennick_Logistics";
constexpr const char* kEmptyOrderId = "导入数据中有空的订单号";

// Texts of the session's type, made once: the statements run per order.
const mox::String_T kExistsSql = "SELECT OrderId FROM backend_Fennick_Logistics WHERE OrderId = ?";
const mox::String_T kCountSql =
    "SELECT COUNT(*) AS count FROM backend_Fennick_Logistics WHERE SendNumber > ?";
const mox::String_T kInsertSql =
    "INSERT INTO backend_Fennick_Logistics (Type, RealName, Phone, province, city, county, "
    "Address, shipper, OrderId, State, SendNumber, CreateDate, item_name_1, item_name_2, "
    "item_name_3, price, num) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The lists the import reads; the seventh is not one of them.
bool ListsCoverOrders(const KV_ImportOrder_Request& r) {
    return ListsCover(r.product_codes.size(), r.consignee_names, r.phones, r.provinces, r.cities,
                      r.counties, r.addresses, r.order_ids, r.create_dates, r.prices, r.quantities);
}

// A blank order id would match the reissue rows, which carry none.
bool HasEmptyOrderId(const KV_ImportOrder_Request& r) {
    return std::any_of(r.order_ids.begin(), r.order_ids.end(),
                       [](const mox::String_T& id) { return mox::String_T::trimmed(id).empty(); });
}

// The creation dates of the batch in canonical form; false (errorText set)
// at the first one that is not a date, before anything is written.
bool CanonicalCreateDates(const KV_ImportOrder_Request& r, std::vector<mox::String_T>& dates,
                          mox::String_T& errorText) {
    dates.resize(r.product_codes.size());
    for (std::size_t i = 0; i < dates.size(); ++i)
        if (!core::CanonicalDate(r.create_dates[i], dates[i], errorText))
            return false;
    return true;
}

// The price in hundredths: its leading integer digits with "00" appended, so
// that a fraction is dropped (59.90 gives 5900). A text that does not start
// with a digit ("-5", " 12", "abc") is 0, and so is a number too long for 64
// bits, with a warning: it is not a price anyone sent.
mox::String_T PriceInHundredths(std::string_view price, const mox::String_T& orderId) {
    const std::size_t digits =
        std::find_if(price.begin(), price.end(), [](char c) { return c < '0' || c > '9'; }) -
        price.begin();
    std::string_view whole = price.substr(0, digits);
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty())
        return "0";
    constexpr std::string_view kMax = "9223372036854775807";
    if (whole.size() > kMax.size() || (whole.size() == kMax.size() && whole > kMax)) {
        mox::Log::warning("订单号 %s 的价格超出 64 位整数，记为 0：%s", orderId.c_str(),
                          std::string(price.substr(0, 64)).c_str());
        return "0";
    }
    return std::string(whole) + "00";
}

// The set meal a product code maps onto, looked up once per batch.
struct Meal {
    bool mapped = false;
    mox::String_T type;
    mox::String_T item1, item2, item3;
    std::size_t orders = 0;  // of the batch
};

// What an order of the batch stores besides the texts of the request.
struct PreparedOrder {
    const Meal* meal = nullptr;  // none: a HaiXin order without a mapping, skipped
    mox::String_T price;
};

// The orders of a batch with their set meals and prices.
struct PreparedBatch {
    std::map<std::string_view, Meal> meals;  // by product code
    std::vector<PreparedOrder> orders;
};

// Every text of an order that goes into a column of limited length: entry i
// of a list of the request, a text of its set meal, or one of the order's.
struct LimitedText {
    std::string_view column;
    const std::vector<mox::String_T> KV_ImportOrder_Request::*list = nullptr;
    const mox::String_T Meal::*meal = nullptr;
    const mox::String_T PreparedOrder::*order = nullptr;

    const mox::String_T& of(const KV_ImportOrder_Request& r, std::size_t i,
                            const PreparedOrder& prepared) const {
        if (list)
            return (r.*list)[i];
        return meal ? prepared.meal->*meal : prepared.*order;
    }
};
using Req = KV_ImportOrder_Request;
constexpr LimitedText kLimitedTexts[] = {
    {"Type", nullptr, &Meal::type},
    {"RealName", &Req::consignee_names},
    {"Phone", &Req::phones},
    {"province", &Req::provinces},
    {"city", &Req::cities},
    {"county", &Req::counties},
    {"Address", &Req::addresses},
    {"OrderId", &Req::order_ids},
    {"item_name_1", nullptr, &Meal::item1},
    {"item_name_2", nullptr, &Meal::item2},
    {"item_name_3", nullptr, &Meal::item3},
    {"price", nullptr, nullptr, &PreparedOrder::price},
    {"Num", &Req::quantities},
};

// False (errorText naming the column and the order) at the first text of an
// order to be stored that is longer than its column.
bool TextsFitTheirColumns(const KV_ImportOrder_Request& r, const PreparedBatch& batch,
                          mox::String_T& errorText) {
    std::size_t limits[std::size(kLimitedTexts)];
    for (std::size_t c = 0; c < std::size(kLimitedTexts); ++c)
        limits[c] = core::MaxChars(kOrderTable, kLimitedTexts[c].column);
    for (std::size_t i = 0; i < batch.orders.size(); ++i) {
        if (!batch.orders[i].meal)
            continue;
        for (std::size_t c = 0; c < std::size(kLimitedTexts); ++c) {
            const mox::String_T& text = kLimitedTexts[c].of(r, i, batch.orders[i]);
            // No text has more code points than bytes.
            if (limits[c] == 0 || text.size() <= limits[c] || text.codePointLength() <= limits[c])
                continue;
            errorText.format("导入数据超长[%s 最多 %zu 个字符][订单号 %s]",
                             std::string(kLimitedTexts[c].column).c_str(), limits[c],
                             mox::String_T::cutCodePoints(r.order_ids[i], 64).c_str());
            mox::Log::message("%s", errorText.c_str());
            return false;
        }
    }
    return true;
}

// Maps every order onto its set meal and price; logs once each product code
// that has no HaiXin mapping, with the number of its orders. A batch holds
// few product codes, and each is looked up in the caches once.
PreparedBatch Prepare(const CommandContext& ctx, const KV_ImportOrder_Request& r) {
    PreparedBatch batch;
    batch.orders.resize(r.product_codes.size());
    for (std::size_t i = 0; i < batch.orders.size(); ++i) {
        auto [it, added] = batch.meals.try_emplace(r.product_codes[i]);
        Meal& meal = it->second;
        if (added) {
            const mox::String_T mapped = ctx.refs.GetHaiXinTradeBody(r.product_codes[i]);
            meal.mapped = !mapped.empty();
            meal.type = ctx.refs.GetTradeNameByBody(mapped);
            const TradeInfo trade = ctx.refs.GetTradeByName(meal.type);
            meal.item1 = trade.item_1;
            meal.item2 = trade.item_2;
            meal.item3 = trade.item_3;
        }
        ++meal.orders;
        if (!meal.mapped && r.source == kHaiXinSource)
            continue;
        batch.orders[i].meal = &meal;
        batch.orders[i].price = PriceInHundredths(r.prices[i], r.order_ids[i]);
    }
    for (const auto& [code, meal] : batch.meals)
        if (!meal.mapped)
            mox::Log::warning("产品编码没有海信映射：%s（%zu 单）", std::string(code).c_str(),
                              meal.orders);
    return batch;
}

// The send numbers of the orders stored by one request. The day's numbers
// are counted once (and again after midnight); the next ones follow in
// memory, which gives the numbers a count per order would give as long as
// nobody else stores a number meanwhile: the caller holds the numbering lock.
class SendNumbers {
public:
    explicit SendNumbers(CommandContext& ctx, mox::String_T& errorText)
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
        if (!ctx_.db.ReadRows(errorText_, kImportTag, kCountSql, {Text(prefix)},
                              [&](const DbRow& row) {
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

    CommandContext& ctx_;
    mox::String_T& errorText_;
    int64_t checkedAt_ = -1;
    std::string prefix_;
    bool counted_ = false;  // false: the count gave nothing, the numbers end with "-"
    long long next_ = 0;
};

// Stores the prepared orders in transactions of ctx.importBatchRows rows.
// The reply's counters take the orders of a transaction only once it has
// committed (orders that need none count at once), so after a failure they
// tell exactly what the table holds of the batch.
class Store {
public:
    Store(CommandContext& ctx, const KV_ImportOrder_Request& r, const PreparedBatch& batch,
          const std::vector<mox::String_T>& dates, mox::String_T& errorText)
        : ctx_(ctx), r_(r), prepared_(batch.orders), dates_(dates), errorText_(errorText) {}

    // False when a statement failed; the open transaction is rolled back.
    bool Run(KV_ImportOrder_Reply& reply) {
        struct RollBackUnlessDone {
            Ostrel_QueryFromDB& db;
            ~RollBackUnlessDone() {
                if (db.inTransaction())
                    db.RollbackTransaction();
            }
        } rollBack{ctx_.db};
        mox::MutexLock numbering(ctx_.serialLocks().sendNumbers);
        SendNumbers sendNumbers(ctx_, errorText_);
        const std::size_t batchRows = std::max<std::size_t>(ctx_.importBatchRows, 1);
        std::size_t rowsInTransaction = 0;
        for (std::size_t i = 0; i < prepared_.size(); ++i) {
            if (!prepared_[i].meal) {
                ++pending_.unmapped;
            } else {
                bool exists = false;
                if (!ctx_.db.ReadRows(errorText_, kImportTag, kExistsSql, {Text(r_.order_ids[i])},
                                      [&](const DbRow&) { exists = true; }))
                    return false;
                if (exists) {
                    mox::Log::message("已存在");
                    ++pending_.existing;
                } else {
                    if (!Insert(i, sendNumbers))
                        return false;
                    mox::Log::message("导入成功");
                    ++pending_.inserted;
                    if (++rowsInTransaction == batchRows) {
                        if (!ctx_.db.CommitTransaction(errorText_, kImportTag))
                            return false;
                        rowsInTransaction = 0;
                    }
                }
            }
            if (!ctx_.db.inTransaction())
                Settle(reply);
        }
        if (ctx_.db.inTransaction() && !ctx_.db.CommitTransaction(errorText_, kImportTag))
            return false;
        Settle(reply);
        return true;
    }

private:
    // Opens a transaction when none is, then stores order i under the next
    // send number.
    bool Insert(std::size_t i, SendNumbers& sendNumbers) {
        const PreparedOrder& order = prepared_[i];
        const Meal& meal = *order.meal;
        mox::String_T sendNumber;
        if (!ctx_.db.inTransaction()) {
            if (!ctx_.db.BeginTransaction(errorText_, kImportTag))
                return false;
            // Once per transaction: the same text for every row of it, and a
            // line per row would cost more than its insert.
            mox::Log::message("%s", kInsertSql.c_str());
        }
        if (!sendNumbers.Next(sendNumber))
            return false;
        return ctx_.db.Run(
            errorText_, kImportTag, kInsertSql,
            {Text(meal.type), Text(r_.consignee_names[i]), Text(r_.phones[i]),
             Text(r_.provinces[i]), Text(r_.cities[i]), Text(r_.counties[i]), Text(r_.addresses[i]),
             Text(kHaiXinShipper), Text(r_.order_ids[i]), Int(kWaiting), Text(sendNumber),
             Text(dates_[i]), Text(meal.item1), Text(meal.item2), Text(meal.item3),
             Text(order.price), Text(r_.quantities[i])});
    }

    void Settle(KV_ImportOrder_Reply& reply) {
        reply.inserted += pending_.inserted;
        reply.existing += pending_.existing;
        reply.unmapped += pending_.unmapped;
        pending_ = {};
    }

    CommandContext& ctx_;
    const KV_ImportOrder_Request& r_;
    const std::vector<PreparedOrder>& prepared_;
    const std::vector<mox::String_T>& dates_;
    mox::String_T& errorText_;
    KV_ImportOrder_Reply pending_;
};

}  // namespace

void ImportOrder(CommandContext& ctx, const KV_ImportOrder_Request& request,
                 KV_ImportOrder_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText) ||
        !core::Permitted(ctx, request.user_id, AuthorityRule::OneOrAtLeast3, errorText))
        return;
    // Refused as a whole before anything is written, rather than stopped
    // halfway at a short list, an empty order id, a bad date or a long text.
    if (!ListsCoverOrders(request)) {
        errorText = kListsDiffer;
        mox::Log::message("%s", kListsDiffer);
        return;
    }
    if (HasEmptyOrderId(request)) {
        errorText = kEmptyOrderId;
        mox::Log::message("%s", kEmptyOrderId);
        return;
    }
    std::vector<mox::String_T> createDates;
    if (!CanonicalCreateDates(request, createDates, errorText))
        return;
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadShipper(ctx.db);
    ctx.refs.LoadTradeInformation(ctx.db);
    ctx.refs.LoadTaobaoTradeMap(ctx.db);
    ctx.refs.LoadHaiXinTradeMap(ctx.db);
    const PreparedBatch prepared = Prepare(ctx, request);
    if (!TextsFitTheirColumns(request, prepared, errorText))
        return;

    // On a failure the counters still tell what was stored before it, and
    // errorText holds the database's message.
    if (Store(ctx, request, prepared, createDates, errorText).Run(reply))
        errorText = "0";
}

}  // namespace orders
