#include "refdata/RecordTable.h"

#include "protocol/Outcomes.h"

namespace refdata {

namespace {

constexpr const char* kWritten = protocol::wire::outcome::kWritten;

}  // namespace

bool MaintenanceAdmitted(core::CommandContext& ctx, int32_t uid, mox::String_T& errorText) {
    return core::ConnectionReady(ctx, errorText) &&
           core::Permitted(ctx, uid, core::AuthorityRule::AtLeast3, errorText);
}

bool RunOperation(core::CommandContext& ctx, int32_t operation, const RecordTable& table,
                  mox::String_T& errorText) {
    const OperationCodes& codes = table.codes;
    if (operation == codes.list)
        return core::Query(ctx, errorText, table.list, {}, table.onRow);
    bool changed = false;
    if (operation == codes.update) {
        changed = core::Execute(ctx, errorText, table.update, table.updateParams);
    } else if (operation == codes.insert) {
        if (!table.existsText.empty()) {
            errorText = table.existsText;
            return false;
        }
        changed = core::Execute(ctx, errorText, table.insert, table.insertParams);
    } else {
        errorText = core::UnknownOperationText(operation);
        return false;
    }
    if (!changed)
        return false;
    if (table.listAfterChange)
        return core::Query(ctx, errorText, table.list, {}, table.onRow);
    errorText = kWritten;
    return true;
}

// An empty result stands for a free key: RunOperation goes on to insert only then.
mox::String_T ExistsText(const char* format, const mox::String_T& key, bool cached) {
    return cached ? mox::String_T::printf(format, key.c_str()) : mox::String_T();
}

}  // namespace refdata
