#pragma once
// What the order handlers share: the order table, its state codes, one order
// row as the client shows it, and the date range of the listings.
//
// Thread contract: service thread only, like the handlers.

#include <string>
#include <string_view>

#include "core/ReferenceCaches.h"
#include "db/Ado.h"
#include "db/Ostrel_QueryFromDB.h"
#include "protocol/Records.h"
#include "mox/String.h"

namespace orders {

// State codes of backend_Fennick_Logistics.State.
enum State : int {
    kWaitingOther = 0,  // written by other writers of the table only
    kWaiting = 1,
    kShipped = 2,
    kThirdParty = 30,
    kDropped = 40,
};

inline constexpr const char* kSelectOrders = "SELECT * FROM backend_Fennick_Logistics";

// The one text for lists of a request that are shorter than its first list.
inline constexpr const char* kListsDiffer = "导入数据各列行数不一致";

// Whether every list reaches as far as the first one, n entries: a request
// whose lists do not is refused before anything is written rather than read
// past an end.
template <class... Lists>
bool ListsCover(std::size_t n, const Lists&... lists) {
    return ((lists.size() >= n) && ...);
}

// Which columns a listing shows: the shipped list has the warehouse and the
// time of the shipping mark but no account; the others the reverse.
enum class RowView { Waiting, Shipped };

WaitForSendInfo ReadWaitForSendInfo(const DbRow& row, const core::ReferenceCaches& refs,
                                    RowView view);

// The date range of a listing, applied only when both dates are given. The
// end day is included whole: the upper bound is the start of the next day,
// exclusive, whatever time of day the end carries. A bound whose text is not
// a date is left out, so a mistyped date widens the listing instead of
// failing it.
struct DateRange {
    const char* column;
    const char* lowerOperator;  // ">=" or ">"
};
void AppendListingRange(const DateRange& range, const mox::String_T& from, const mox::String_T& to,
                        std::string& sql, mox::DbParams& params);

}  // namespace orders
