#pragma once
// The maintenance of one reference table by the back-office client, shared by
// master data (5-7) and the mapping tables (40, 45): the request's operation
// code picks a listing, an update or an insert. A handler fills a RecordTable
// with designated initialisers and runs it.
//
// Thread contract: service thread only.

#include <cstdint>
#include <functional>

#include "core/CommandContext.h"
#include "core/HandlerSteps.h"
#include "db/Ostrel_QueryFromDB.h"
#include "mox/String.h"

namespace refdata {

// The operation codes of a command's request.
struct OperationCodes {
    int32_t list;
    int32_t update;
    int32_t insert;
};
inline constexpr OperationCodes kMasterDataCodes{1, 2, 3};
inline constexpr OperationCodes kMappingCodes{0, 1, 2};

struct RecordTable {
    OperationCodes codes;
    core::Statement list;
    std::function<void(const db::DbRow&)> onRow;  // appends the row to the reply's lists
    core::Statement update;
    db::DbParams updateParams;
    core::Statement insert;
    db::DbParams insertParams;
    // Set when the insert's key is already in the cache as last loaded: the
    // refusal text, and nothing reaches the database.
    mox::String_T existsText{};
    // Master data answers a change with "request" alone; a mapping table
    // answers it with the whole table, listed after the change.
    bool listAfterChange = false;
};

// The test before any operation: connection (stop) and an authority of at
// least 3.
bool MaintenanceAdmitted(core::CommandContext& ctx, int32_t uid, mox::String_T& errorText);

// Runs the operation. False when a statement failed, the insert was refused
// or the code is none of the table's; errorText then says why.
bool RunOperation(core::CommandContext& ctx, int32_t operation, const RecordTable& table,
                  mox::String_T& errorText);

// existsText for a key found in the cache: format holds one %s for the key.
mox::String_T ExistsText(const char* format, const mox::String_T& key, bool cached);

}  // namespace refdata
