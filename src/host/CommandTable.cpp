#include "host/CommandTable.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/AspNetPrint.h"
#include "core/CheckLoginMessage.h"
#include "core/CheckVersion.h"
#include "core/LoggedInUsers.h"
#include "notify/MailAndNotices.h"
#include "refdata/BaseInformation.h"
#include "orders/OrderImport.h"
#include "orders/OrderQueries.h"
#include "orders/ShipOrder.h"
#include "orders/StateChanges.h"
#include "refdata/MappingTables.h"
#include "refdata/MasterData.h"
#include "refdata/TaobaoOrders.h"
#include "stock/Movements.h"
#include "stock/PrintLocks.h"
#include "stock/Reissues.h"
#include "stock/Reprints.h"
#include "stock/Returns.h"

namespace host {
namespace {

using namespace core;

// Command 35 carries the user id whose print lock is released. The id counts
// only for a user who logged in over the connection the notice came from, so
// one client cannot free another user's lock.
void ReleasePrintLockNotice(CommandContext& ctx, const KV_PrintFreeLock_Notice& notice) {
    ctx.users.ReleasePrintLock(notice.user_id, ctx.connectionNumber);
}

// Rows with NotYetBuilt<Id>() belong to handlers still to come: until their
// handler is bound here, such an id is treated like an id that is not a
// command (start and end warnings only, no message line, no reply).
// clang-format off
constexpr CommandRow kRows[] = {
    {2,  "开始查询：校验Login信息!!", Handle<&CheckLoginMessage>(), "0", kBeforeLogin | kRecordsLogin},
    {3,  "开始查询：校对版本号!!", Handle<&CheckVersion>(), "0", kBeforeLogin | kNoErrorText},
    {4,  "获取基本信息！！", Handle<&refdata::HandleBaseInformation>(), "0"},
    {5,  "请求or操作物料表", Handle<&refdata::HandleGoodsTable>(), "0"},
    {6,  "请求or操作渠道表", Handle<&refdata::HandleChannelTable>(), "0"},
    {7,  "请求or操作套餐表", Handle<&refdata::HandleSetMealTable>(), "0"},
    {8,  "请求仓库表", Handle<&refdata::HandleRepertoryTable>(), "0"},
    {9,  "获取库存！", Handle<&stock::ReadStockAdd>(), "0"},
    {10, "库存操作！！", Handle<&stock::HandleStock>(), "0"},
    {11, "库存消耗查询！！", Handle<&stock::ReadStockExpend>(), "0"},
    {12, "库存消耗操作！！", Handle<&stock::HandleStockExpend>(), "0"},
    {14, "库存一览查询！！", NotYetBuilt<14>(), "0"},
    {15, "分仓情况查询！！", NotYetBuilt<15>(), "0"},
    {16, "查询订单状态 -- 待发货！！", Handle<&orders::ReadWaitForSend>(), "0"},
    {17, "查询订单状态 -- 已发货！！", Handle<&orders::ReadSent>(), "0"},
    {18, "查询订单状态 -- 第三方发货！！", Handle<&orders::ReadThirdSent>(), "0"},
    {19, "打印成功！！", Handle<&orders::HandleState>(), "0"},
    {20, "待发货订单弃单！！", Handle<&orders::DropWaitingOrder>(), "0"},
    {21, "弃单转为待发货！！", Handle<&orders::RestoreDroppedOrder>(), "0"},
    {22, "待发货转为第三方发货！！", Handle<&orders::SetStateThirdSent>(), ""},
    {23, "读取弃单表！！", Handle<&orders::ReadDropGoods>(), "0"},
    {24, "读取退还记录表！！", Handle<&stock::ReadReturnGoods>(), "0"},
    {25, "读取补发记录表！！", Handle<&stock::ReadReissue>(), "0"},
    {26, "处理退还记录表！！", Handle<&stock::HandleReturnGoods>(), "0"},
    {27, "处理补发记录表！！", Handle<&stock::HandleReissue>(), "0"},
    {28, "修改已发货快递单号！！ Uid = %d", Handle<&orders::HandSentExpressNumber>(), "0", kLogAfterDecode},
    {29, "查询补发订单号是否存在！！", Handle<&stock::CheckReissue>(), "0"},
    {30, "校验导入数据是否发货！！", Handle<&orders::CheckSentOrder>(), "0"},
    {31, "查询退还订单号是否存在！！", Handle<&stock::CheckReturnGoods>(), "0"},
    {32, "获取补发订单物料列表！！", Handle<&stock::ReadReissueData>(), "0"},
    {33, "导入订单！！", Handle<&orders::ImportOrder>(), "0"},
    {34, "检查数据锁定", Handle<&stock::PrintLockCheck>(), ""},
    {35, "释放数据锁定", Handle<&ReleasePrintLockNotice>(), "0", kNoReply},
    {36, "E_KV_AspNetPrint", Handle<&AspNetPrint>(), "0", kInDispatcher},
    {37, "导入淘宝订单", Handle<&refdata::ImportTaobaoOrder>(), "0"},
    {38, "读取淘宝发货订单", Handle<&refdata::ReadTaobaoSendOrder>(), "0"},
    {39, "读取淘宝退单", Handle<&refdata::ReadTaobaoReturnOrder>(), "0"},
    {40, "操作淘宝物料映射表", Handle<&refdata::HandleTaobaoMappingTab>(), "0"},
    {41, "操作淘宝退单", Handle<&refdata::HandleTaobaoSendToReturn>(), "0"},
    {42, "批量打印检查数据锁定", Handle<&stock::BulkPrintLockCheck>(), "0"},
    {43, "送修查询！！", Handle<&stock::ReadSendRepair>(), "0"},
    {44, "送修操作！！", Handle<&stock::HandleSendRepair>(), "0"},
    {45, "操作海信商品映射表", Handle<&refdata::HandleHaiXinMappingTab>(), "0"},
    {46, "查询补打订单表", Handle<&stock::ReadReprintOrder>(), "0"},
    {47, "操作补打订单表", Handle<&stock::HandleReprintOrder>(), "0"},
    {48, "分仓快存情况查询！！", NotYetBuilt<48>(), "0"},
    {49, "补全省市县", Handle<&orders::UpdateWaitforSendOrder>(), "0"},
    {51, "导入erp已发货订单", Handle<&orders::ImportErpSend>(), "0"},
    {52, "邮件查询", Handle<&notify::ReadMailByType>(), "0"},
    {53, "邮件插入", Handle<&notify::WriteMail>(), "0"},
    {54, "插入发货通知", Handle<&notify::SendGoodsMsgInsert>(), "0"},
    {55, "更新发货通知", Handle<&notify::SendGoodsMsgUpdate>(), "0"},
    {56, "查询发货通知", Handle<&notify::SendGoodsMsgRequest>(), "0", kNoRequest},
};
// clang-format on

// The table must name the same commands, log texts and message types as the
// protocol's, row for row, and be sorted by id for the lookup.
constexpr bool AgreesWithProtocol() {
    bool agree = std::size(kRows) == std::tuple_size_v<wire::CommandList>;
    std::size_t i = 0;
    wire::ForEachCommand([&](auto command) {
        using C = decltype(command);
        if (i >= std::size(kRows)) {
            agree = false;
            return;
        }
        const CommandRow& row = kRows[i++];
        agree = agree && row.id == C::kId && std::string_view(row.logText) == C::kLogText &&
                row.binding.requestType == MessageName<typename C::Request>() &&
                row.binding.replyType == MessageName<typename C::Reply>();
    });
    return agree;
}
static_assert(AgreesWithProtocol(), "command table and protocol command list differ");

constexpr bool FlagsMatchShapes() {
    for (const CommandRow& row : kRows) {
        if (((row.flags & kNoReply) != 0) != row.binding.replyType.empty())
            return false;
        if (((row.flags & kNoRequest) != 0) != row.binding.requestType.empty())
            return false;
    }
    return true;
}
static_assert(FlagsMatchShapes(), "kNoReply / kNoRequest disagree with the message types");

// The dispatcher looks ids up by halving.
static_assert(std::is_sorted(std::begin(kRows), std::end(kRows),
                             [](const CommandRow& a, const CommandRow& b) { return a.id < b.id; }));

}  // namespace

std::span<const core::CommandRow> CommandTable() {
    return kRows;
}

}  // namespace host
