#pragma once
// A batch of command 33 as it is checked and prepared before anything of it
// is written: a batch is refused whole, or every order is known with its set
// meal and price.
//
// Thread contract: plain functions over the request and the caches of the
// calling lane.

#include <map>
#include <string_view>
#include <vector>

#include "core/ReferenceCaches.h"
#include "mox/String.h"
#include "protocol/OrderMessages.h"

namespace orders {

// The set meal a product code maps onto, looked up once per batch.
struct MappedMeal {
    bool mapped = false;
    mox::String_T type;
    mox::String_T item1, item2, item3;
    std::size_t orders = 0;  // of the batch
};

// What an order of the batch stores besides the texts of the request.
struct PreparedOrder {
    const MappedMeal* meal = nullptr;  // none: a HaiXin order without a mapping, skipped
    mox::String_T price;
};

// The orders of a batch with their set meals and prices.
struct ImportBatch {
    std::map<std::string_view, MappedMeal> meals;  // by product code
    std::vector<PreparedOrder> orders;
};

// False (errorText set, nothing written yet) when a list is shorter than the
// first ("导入数据各列行数不一致"), an order id is empty or blank
// ("导入数据中有空的订单号": it would match the reissue rows, which carry
// none) or a creation date is not a date; otherwise createDates holds every
// creation date in canonical form.
bool CheckImportBatch(const protocol::KV_ImportOrder_Request& r,
                      std::vector<mox::String_T>& createDates, mox::String_T& errorText);

// Every order mapped onto its set meal through the HaiXin map, each product
// code looked up once; a code without a mapping is logged once with the
// number of its orders. The price of an order to be stored is its leading
// integer digits in hundredths: "59.90" gives 5900; "-5", " 12" and a number
// too long for 64 bits give 0, the last with a warning naming the order.
// The batch refers to the request's texts and must not outlive it.
ImportBatch PrepareImportBatch(const core::ReferenceCaches& refs,
                               const protocol::KV_ImportOrder_Request& r);

// False (errorText naming the column and the order) at the first text of an
// order to be stored that is longer than its column (core/ColumnLimits.h),
// counted in characters.
bool TextsFitTheirColumns(const protocol::KV_ImportOrder_Request& r, const ImportBatch& batch,
                          mox::String_T& errorText);

}  // namespace orders
