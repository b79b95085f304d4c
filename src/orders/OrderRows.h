#pragma once
// What the order handlers share: the order table, its state codes, one order
// row as the client shows it.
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

// The shipping mark of the statements that ship rows (19, 51), bound to the
// current time. A row already shipped keeps the time of its first mark: the
// stock figures count a shipment by that time, and a second mark would count
// it again after the snapshot that holds it already.
inline constexpr const char* kShippingMark =
    "FinallyPrintTime = CASE WHEN State = 2 AND FinallyPrintTime IS NOT NULL "
    "THEN FinallyPrintTime ELSE ? END";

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

}  // namespace orders
