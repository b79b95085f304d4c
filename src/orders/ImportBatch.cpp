#include "orders/ImportBatch.h"

#include <algorithm>
#include <string>

#include "core/ColumnLimits.h"
#include "core/DateRange.h"
#include "mox/Log.h"
#include "orders/OrderRows.h"

namespace orders {

namespace {

constexpr const char* kHaiXinSource = "haixin";
constexpr std::string_view kOrderTable = "backend_Fennick_Logistics";
constexpr const char* kEmptyOrderId = "导入数据中有空的订单号";

// The lists the import reads; the seventh is not one of them.
bool ListsCoverOrders(const protocol::KV_ImportOrder_Request& r) {
    return ListsCover(r.product_codes.size(), r.consignee_names, r.phones, r.provinces, r.cities,
                      r.counties, r.addresses, r.order_ids, r.create_dates, r.prices, r.quantities);
}

// A blank order id would match the reissue rows, which carry none.
bool HasEmptyOrderId(const protocol::KV_ImportOrder_Request& r) {
    return std::any_of(r.order_ids.begin(), r.order_ids.end(),
                       [](const mox::String_T& id) { return mox::String_T::trimmed(id).empty(); });
}

// The creation dates of the batch in canonical form; false (errorText set)
// at the first one that is not a date, before anything is written.
bool CanonicalCreateDates(const protocol::KV_ImportOrder_Request& r,
                          std::vector<mox::String_T>& dates, mox::String_T& errorText) {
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

// Every text of an order that goes into a column of limited length: entry i
// of a list of the request, a text of its set meal, or one of the order's.
struct LimitedText {
    std::string_view column;
    const std::vector<mox::String_T> protocol::KV_ImportOrder_Request::*list = nullptr;
    const mox::String_T MappedMeal::*meal = nullptr;
    const mox::String_T PreparedOrder::*order = nullptr;

    const mox::String_T& of(const protocol::KV_ImportOrder_Request& r, std::size_t i,
                            const PreparedOrder& prepared) const {
        if (list)
            return (r.*list)[i];
        return meal ? prepared.meal->*meal : prepared.*order;
    }
};
using Req = protocol::KV_ImportOrder_Request;
constexpr LimitedText kLimitedTexts[] = {
    {"Type", nullptr, &MappedMeal::type},
    {"RealName", &Req::consignee_names},
    {"Phone", &Req::phones},
    {"province", &Req::provinces},
    {"city", &Req::cities},
    {"county", &Req::counties},
    {"Address", &Req::addresses},
    {"OrderId", &Req::order_ids},
    {"item_name_1", nullptr, &MappedMeal::item1},
    {"item_name_2", nullptr, &MappedMeal::item2},
    {"item_name_3", nullptr, &MappedMeal::item3},
    {"price", nullptr, nullptr, &PreparedOrder::price},
    {"Num", &Req::quantities},
};

}  // namespace

bool CheckImportBatch(const protocol::KV_ImportOrder_Request& r,
                      std::vector<mox::String_T>& createDates, mox::String_T& errorText) {
    if (!ListsCoverOrders(r)) {
        errorText = kListsDiffer;
        mox::Log::message("%s", kListsDiffer);
        return false;
    }
    if (HasEmptyOrderId(r)) {
        errorText = kEmptyOrderId;
        mox::Log::message("%s", kEmptyOrderId);
        return false;
    }
    return CanonicalCreateDates(r, createDates, errorText);
}

// False (errorText naming the column and the order) at the first text of an
// order to be stored that is longer than its column.
bool TextsFitTheirColumns(const protocol::KV_ImportOrder_Request& r, const ImportBatch& batch,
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
ImportBatch PrepareImportBatch(const core::ReferenceCaches& refs,
                               const protocol::KV_ImportOrder_Request& r) {
    ImportBatch batch;
    batch.orders.resize(r.product_codes.size());
    for (std::size_t i = 0; i < batch.orders.size(); ++i) {
        auto [it, added] = batch.meals.try_emplace(r.product_codes[i]);
        MappedMeal& meal = it->second;
        if (added) {
            const mox::String_T mapped = refs.GetHaiXinTradeBody(r.product_codes[i]);
            meal.mapped = !mapped.empty();
            meal.type = refs.GetTradeNameByBody(mapped);
            const protocol::TradeInfo trade = refs.GetTradeByName(meal.type);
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

}  // namespace orders
