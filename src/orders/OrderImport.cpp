#include "orders/OrderImport.h"

#include <string>

#include "core/DateRange.h"
#include "core/HandlerSteps.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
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

constexpr const char* kCountSql =
    "SELECT COUNT(*) AS count FROM backend_Fennick_Logistics WHERE SendNumber > ?";
constexpr const char* kInsertSql =
    "INSERT INTO backend_Fennick_Logistics (Type, RealName, Phone, province, city, county, "
    "Address, shipper, OrderId, State, SendNumber, CreateDate, item_name_1, item_name_2, "
    "item_name_3, price, num) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The lists the import reads; the seventh is not one of them.
bool ListsCoverOrders(const KV_ImportOrder_Request& r) {
    return ListsCover(r.product_codes.size(), r.consignee_names, r.phones, r.provinces, r.cities,
                      r.counties, r.addresses, r.order_ids, r.create_dates, r.prices, r.quantities);
}

// The price in hundredths: its leading integer digits with "00" appended, so
// that a fraction is dropped (59.90 gives 5900) and no digit can overflow.
std::string PriceInHundredths(const mox::String_T& price) {
    const long long whole = mox::parseDecimal(price);
    return whole == 0 ? "0" : std::to_string(whole) + "00";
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

class Import {
public:
    Import(CommandContext& ctx, const KV_ImportOrder_Request& r, mox::String_T& errorText)
        : ctx_(ctx), r_(r), errorText_(errorText) {}

    // False when a statement failed; the counters then hold the orders
    // handled before it.
    bool Run(const std::vector<mox::String_T>& createDates, KV_ImportOrder_Reply& counts) {
        for (std::size_t i = 0; i < r_.product_codes.size(); ++i) {
            const mox::String_T mapped = ctx_.refs.GetHaiXinTradeBody(r_.product_codes[i]);
            if (mapped.empty() && r_.source == kHaiXinSource) {
                ++counts.unmapped;
                continue;
            }
            bool exists = false;
            if (!Select("SELECT * FROM backend_Fennick_Logistics WHERE OrderId = ?",
                        {Text(r_.order_ids[i])}, [&](const DbRow&) { exists = true; }))
                return false;
            if (exists) {
                mox::Log::message("已存在");
                ++counts.existing;
                continue;
            }
            mox::String_T sendNumber;
            if (!NextSendNumber(sendNumber) || !Insert(i, mapped, sendNumber, createDates[i]))
                return false;
            mox::Log::message("导入成功");
            ++counts.inserted;
        }
        return true;
    }

private:
    bool Select(const char* sql, const mox::DbParams& params,
                const std::function<void(const DbRow&)>& onRow) {
        return ctx_.db.ReadRows(errorText_, kImportTag, sql, params, onRow);
    }

    // The day's prefix and the number of send numbers that sort after it:
    // the new row gets the count of the rows of the day, starting at 000.
    bool NextSendNumber(mox::String_T& sendNumber) {
        const std::string prefix = SendNumberPrefix(mox::Time::now().getLocalTime());
        mox::Log::message("\t%s", kCountSql);
        std::string sequence;
        if (!Select(kCountSql, {Text(prefix)}, [&](const DbRow& row) {
                mox::String_T count;
                if (row.get("count", count))
                    sequence = SequenceText(mox::parseDecimal(count));
            }))
            return false;
        sendNumber = prefix + "-" + sequence;
        return true;
    }

    bool Insert(std::size_t i, const mox::String_T& mapped, const mox::String_T& sendNumber,
                const mox::String_T& createDate) {
        const mox::String_T name = ctx_.refs.GetTradeNameByBody(mapped);
        const TradeInfo meal = ctx_.refs.GetTradeByName(name);
        mox::Log::message("%s", kInsertSql);
        return ctx_.db.Run(
            errorText_, kImportTag, kInsertSql,
            {Text(name), Text(r_.consignee_names[i]), Text(r_.phones[i]), Text(r_.provinces[i]),
             Text(r_.cities[i]), Text(r_.counties[i]), Text(r_.addresses[i]), Text(kHaiXinShipper),
             Text(r_.order_ids[i]), Int(kWaiting), Text(sendNumber), Text(createDate),
             Text(meal.item_1), Text(meal.item_2), Text(meal.item_3),
             Text(PriceInHundredths(r_.prices[i])), Text(r_.quantities[i])});
    }

    CommandContext& ctx_;
    const KV_ImportOrder_Request& r_;
    mox::String_T& errorText_;
};

}  // namespace

void ImportOrder(CommandContext& ctx, const KV_ImportOrder_Request& request,
                 KV_ImportOrder_Reply& reply, mox::String_T& errorText) {
    if (!core::ConnectionReady(ctx, errorText) ||
        !core::Permitted(ctx, request.user_id, AuthorityRule::OneOrAtLeast3, errorText))
        return;
    // Refused as a whole before anything is written, rather than stopped
    // halfway at a short list or a bad date.
    if (!ListsCoverOrders(request)) {
        errorText = kListsDiffer;
        mox::Log::message("%s", kListsDiffer);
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

    // On a failure the counters still tell what was stored before it, and
    // errorText holds the database's message.
    if (Import(ctx, request, errorText).Run(createDates, reply))
        errorText = "0";
}

}  // namespace orders
