#include "stock/StockSnapshot.h"

#include <string>

#include "core/HandlerSteps.h"
#include "mox/Log.h"
#include "stock/StockFigures.h"
#include "stock/StockStatements.h"

namespace stock {

namespace {

// Under the tag of the warehouse query, whose figures it stores.
constexpr const char* kTag = statements::kWarehouseQueryTag;

}  // namespace

bool SaveRepertoryQuery(core::CommandContext& ctx, const std::function<mox::LocalTime()>& clock) {
    mox::String_T errorText;
    if (!core::ConnectionReady(ctx, errorText))
        return false;
    ReloadStockCaches(ctx);
    std::optional<mox::String_T> from;
    std::vector<SnapshotRow> previous;
    if (!ReadSnapshotCutOff(ctx, errorText, kTag, from) ||
        !ReadSnapshotRows(ctx, errorText, kTag, from, previous))
        return false;
    mox::String_T to = mox::formatDateTime(clock());
    NormalizeDayStart(to);
    std::vector<WarehouseFigures> figures;
    if (!ReadWarehouseFigures(ctx, errorText, kTag, from.value_or(""), to, previous, figures))
        return false;
    for (const WarehouseFigures& f : figures) {
        if (!core::Execute(
                ctx, errorText, statements::kSnapshotInsert,
                {core::Text(mox::formatDateTime(clock())), core::Text(""),
                 core::Text(std::to_string(f.shangHai)), core::Text(std::to_string(f.suZhou)),
                 core::Text(std::to_string(f.huZhou)), core::Text(std::to_string(f.total)),
                 core::Text(f.itemName)}))
            return false;
    }
    return true;
}

}  // namespace stock
