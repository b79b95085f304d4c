#include "host/CommandTable.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/AspNetPrint.h"
#include "core/CheckLoginMessage.h"
#include "core/CheckVersion.h"
#include "core/LoggedInUsers.h"
#include "notify/MailAndNotices.h"
#include "orders/OrderHandlers.h"
#include "orders/OrderQueries.h"
#include "orders/StateChanges.h"
#include "refdata/BaseInformation.h"
#include "refdata/MappingTables.h"
#include "refdata/MasterData.h"
#include "refdata/TaobaoOrders.h"
#include "stock/Movements.h"
#include "stock/PrintLocks.h"
#include "stock/Reissues.h"
#include "stock/Reprints.h"
#include "stock/Returns.h"
#include "stock/StockHandlers.h"
#include "stock/WarehouseStock.h"

namespace host {
namespace {

using namespace core;

// Command 35 carries the user id whose print lock is released. The id counts
// only for a user who logged in over the connection the notice came from, so
// one client cannot free another user's lock.
void ReleasePrintLockNotice(CommandContext& ctx, const protocol::KV_PrintFreeLock_Notice& notice) {
    ctx.users.ReleasePrintLock(notice.user_id, ctx.connectionNumber);
}

// One row per command: its id and its handler; the rest is the protocol's.
// A handler that needs more than the context is a member of its family's
// object (host/CommandHandlers.h), which the lanes are given with the table.
// A command of the protocol's list may stand here as NotYetBuilt<Id>() while
// its handler is missing; it is then treated like an id that is not a
// command (start and end warnings only, no message line, no reply).
// clang-format off
constexpr CommandRow kRows[] = {
    Handle<2, &LoginHandler::CheckLoginMessage>(),
    Handle<3, &CheckVersion>(),
    Handle<4, &refdata::HandleBaseInformation>(),
    Handle<5, &refdata::HandleGoodsTable>(),
    Handle<6, &refdata::HandleChannelTable>(),
    Handle<7, &refdata::HandleSetMealTable>(),
    Handle<8, &refdata::HandleRepertoryTable>(),
    Handle<9, &stock::ReadStockAdd>(),
    Handle<10, &stock::HandleStock>(),
    Handle<11, &stock::ReadStockExpend>(),
    Handle<12, &stock::HandleStockExpend>(),
    Handle<14, &stock::Handlers::StockQuery>(),
    Handle<15, &stock::ReadRepertoryQuery>(),
    Handle<16, &orders::ReadWaitForSend>(),
    Handle<17, &orders::ReadSent>(),
    Handle<18, &orders::ReadThirdSent>(),
    Handle<19, &orders::Handlers::HandleState>(),
    Handle<20, &orders::DropWaitingOrder>(),
    Handle<21, &orders::RestoreDroppedOrder>(),
    Handle<22, &orders::Handlers::SetStateThirdSent>(),
    Handle<23, &orders::ReadDropGoods>(),
    Handle<24, &stock::ReadReturnGoods>(),
    Handle<25, &stock::ReadReissue>(),
    Handle<26, &stock::HandleReturnGoods>(),
    Handle<27, &stock::Handlers::HandleReissue>(),
    Handle<28, &orders::HandSentExpressNumber>(),
    Handle<29, &stock::CheckReissue>(),
    Handle<30, &orders::CheckSentOrder>(),
    Handle<31, &stock::CheckReturnGoods>(),
    Handle<32, &stock::ReadReissueData>(),
    Handle<33, &orders::Handlers::ImportOrder>(),
    Handle<34, &stock::PrintLockCheck>(),
    Handle<35, &ReleasePrintLockNotice>(),
    Handle<36, &AspNetPrint>(),
    Handle<37, &refdata::ImportTaobaoOrder>(),
    Handle<38, &refdata::ReadTaobaoSendOrder>(),
    Handle<39, &refdata::ReadTaobaoReturnOrder>(),
    Handle<40, &refdata::HandleTaobaoMappingTab>(),
    Handle<41, &refdata::HandleTaobaoSendToReturn>(),
    Handle<42, &stock::BulkPrintLockCheck>(),
    Handle<43, &stock::ReadSendRepair>(),
    Handle<44, &stock::HandleSendRepair>(),
    Handle<45, &refdata::HandleHaiXinMappingTab>(),
    Handle<46, &stock::ReadReprintOrder>(),
    Handle<47, &stock::HandleReprintOrder>(),
    Handle<48, &stock::ReadRepertoryQuerySave>(),
    Handle<49, &orders::UpdateWaitforSendOrder>(),
    Handle<51, &orders::ImportErpSend>(),
    Handle<52, &notify::ReadMailByType>(),
    Handle<53, &notify::WriteMail>(),
    Handle<54, &notify::SendGoodsMsgInsert>(),
    Handle<55, &notify::SendGoodsMsgUpdate>(),
    Handle<56, &notify::SendGoodsMsgRequest>(),
};
// clang-format on

// Every command of the protocol has its row, in the protocol's order, which
// is ascending id: the dispatcher looks ids up by halving.
constexpr bool CoversTheProtocol() {
    bool covers = std::size(kRows) == std::tuple_size_v<protocol::wire::CommandList>;
    std::size_t i = 0;
    protocol::wire::ForEachCommand([&](auto command) {
        covers = covers && i < std::size(kRows) && kRows[i++].id == decltype(command)::kId;
    });
    return covers;
}
static_assert(CoversTheProtocol(), "command table and protocol command list differ");
static_assert(std::is_sorted(std::begin(kRows), std::end(kRows),
                             [](const CommandRow& a, const CommandRow& b) { return a.id < b.id; }));

}  // namespace

std::span<const core::CommandRow> CommandTable() {
    return kRows;
}

}  // namespace host
