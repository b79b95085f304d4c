#include "stock/Movements.h"

#include <string>

#include "core/HandlerSteps.h"
#include "core/ListingFilter.h"
#include "core/ReferenceCaches.h"
#include "stock/RecordBooks.h"
#include "stock/StockStatements.h"

namespace stock {

using core::ConnectionReady;
using core::Execute;
using core::Int;
using core::Permitted;
using core::Query;
using core::Text;
using Cache = core::ReferenceCaches::Cache;

namespace {

constexpr const char* kRepair = "送修";

// Every movement command stops on an unusable connection and wants an
// authority of at least 3.
bool Admitted(core::CommandContext& ctx, int32_t uid, mox::String_T& errorText) {
    return ConnectionReady(ctx, errorText) &&
           Permitted(ctx, uid, core::AuthorityRule::AtLeast3, errorText);
}

// One movement book as a listing reads it: newest first, over the
// request's days.
struct Book {
    const core::Statement& select;
    // Serves both the day range and the sort order.
    const char* dateColumn;
};

constexpr Book kAdditions{statements::kAdditions, "AddDate"};
constexpr Book kConsumption{statements::kConsumption, "ExpendDate"};

template <class Request>
void List(core::CommandContext& ctx, const Request& request, const Book& book,
          core::ListingFilter filter, mox::String_T& errorText,
          const std::function<void(const db::DbRow&)>& onRow) {
    if (!Admitted(ctx, request.user_id, errorText))
        return;
    ctx.refs.LoadItem(ctx.db);
    ctx.refs.LoadRepertoryTable(ctx.db);
    if (!filter.addDayRange(book.dateColumn, request.start_date, request.end_date, errorText))
        return;
    Query(ctx, errorText, book.select.tagFormat,
          book.select.sql + filter.where() + " ORDER BY " + book.dateColumn + " DESC",
          filter.params(), onRow);
}

// Commands 11 and 43 list the same columns into replies of the same shape.
template <class Request, class Reply>
void ListConsumption(core::CommandContext& ctx, const Request& request, core::ListingFilter filter,
                     Reply& reply, mox::String_T& errorText) {
    List(ctx, request, kConsumption, std::move(filter), errorText, [&](const db::DbRow& row) {
        row.append("ExpendDate", reply.expend_dates);
        reply.item_bodies.push_back(ItemBodyOf(ctx, row, "item_name"));
        row.appendInt("ExpendNum", reply.expend_nums);
        row.append("Describle", reply.descriptions);
        reply.warehouse_names.push_back(RepertoryNameOf(ctx, row, "RepertoryID"));
    });
}

// The names a recording stores, from the caches as last loaded.
struct Names {
    // The books store an item by its name but a warehouse by its id, hence the two types.
    mox::String_T item;
    int32_t repertory;
};

template <class Request>
Names NamesOf(core::CommandContext& ctx, const Request& request) {
    ctx.refs.LoadIfNeverLoaded(ctx.db, {Cache::Item, Cache::Repertory});
    return {ctx.refs.GetItemNameByBody(request.item_body),
            ctx.refs.GetRepertoryIdByName(request.warehouse_name)};
}

void RecordConsumption(core::CommandContext& ctx, const Names& names, int32_t number,
                       const mox::String_T& description, mox::String_T& errorText) {
    Execute(
        ctx, errorText, statements::kConsumptionInsert,
        {Text(Today()), Text(names.item), Int(number), Text(description), Int(names.repertory)});
}

}  // namespace

void ReadStockAdd(core::CommandContext& ctx, const protocol::KV_ReadStockAdd_Request& request,
                  protocol::KV_ReadStockAdd_Reply& reply, mox::String_T& errorText) {
    List(ctx, request, kAdditions, {}, errorText, [&](const db::DbRow& row) {
        row.append("AddDate", reply.add_dates);
        reply.item_bodies.push_back(ItemBodyOf(ctx, row, "item_name"));
        // A cost of 12.50 is listed as 12: the parse stops at the point.
        row.appendInt("Cost", reply.costs);
        row.appendInt("Number", reply.numbers);
        row.append("DesSource", reply.des_sources);
        reply.warehouse_names.push_back(RepertoryNameOf(ctx, row, "RepertoryID"));
    });
}

void ReadStockExpend(core::CommandContext& ctx, const protocol::KV_StockExpend_Request& request,
                     protocol::KV_StockExpend_Reply& reply, mox::String_T& errorText) {
    // A row without a description is consumption too.
    core::ListingFilter filter;
    filter.add("(Describle IS NULL OR Describle <> ?)", {Text(kRepair)});
    ListConsumption(ctx, request, std::move(filter), reply, errorText);
}

void ReadSendRepair(core::CommandContext& ctx, const protocol::KV_SendRepair_Request& request,
                    protocol::KV_SendRepair_Reply& reply, mox::String_T& errorText) {
    core::ListingFilter filter;
    filter.add("Describle = ?", {Text(kRepair)});
    ListConsumption(ctx, request, std::move(filter), reply, errorText);
}

void HandleStock(core::CommandContext& ctx, const protocol::KV_HandleStock_Request& request,
                 protocol::KV_HandleStock_Reply&, mox::String_T& errorText) {
    if (!Admitted(ctx, request.user_id, errorText))
        return;
    const Names names = NamesOf(ctx, request);
    Execute(ctx, errorText, statements::kAdditionInsert,
            {Text(Today()), Text(names.item),
             Text(mox::String_T::printf("%.2f", static_cast<double>(request.cost))),
             Int(request.number), Text(request.source), Int(names.repertory)});
}

void HandleStockExpend(core::CommandContext& ctx,
                       const protocol::KV_HandleStockExpend_Request& request,
                       protocol::KV_HandleStockExpend_Reply&, mox::String_T& errorText) {
    if (Admitted(ctx, request.user_id, errorText))
        RecordConsumption(ctx, NamesOf(ctx, request), request.number, request.description,
                          errorText);
}

void HandleSendRepair(core::CommandContext& ctx,
                      const protocol::KV_HandleSendRepair_Request& request,
                      protocol::KV_HandleSendRepair_Reply&, mox::String_T& errorText) {
    // Whatever the client sent in the description's place, a repair is "送修".
    if (Admitted(ctx, request.user_id, errorText))
        RecordConsumption(ctx, NamesOf(ctx, request), request.number, kRepair, errorText);
}

}  // namespace stock
