#pragma once
// What the order handlers share: the state codes of the order table, one
// order row as the client shows it.
//
// Thread contract: service thread only, like the handlers.

#include <string>
#include <string_view>
#include <vector>

#include "core/OrderTable.h"
#include "core/ReferenceCaches.h"
#include "db/Ado.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"
#include "protocol/Records.h"

namespace orders {

using core::State;
using enum core::State;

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

protocol::WaitForSendInfo ReadWaitForSendInfo(const db::DbRow& row,
                                              const core::ReferenceCaches& refs, RowView view);

// Appends the row to a listing's rows, which the first row sizes for the
// whole result: a listing of every waiting order holds thousands.
void AppendWaitForSendInfo(const db::DbRow& row, const core::ReferenceCaches& refs, RowView view,
                           std::vector<protocol::WaitForSendInfo>& rows);

}  // namespace orders
