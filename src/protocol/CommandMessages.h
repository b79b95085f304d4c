#pragma once
// The facts of every command, written once: its id, its log text, its request
// and reply message types, the error text a reply carries unless its handler
// sets another (the command's preset, one of the outcomes below), and how
// the server treats it. Command 35 has no reply and
// command 56 no request (NoMessage). Ids missing here are not commands. The
// server's command table adds nothing but the handler of each.
//
// Compile time:  CommandTypes<33>::Request is KV_ImportOrder_Request;
//                ForEachCommand(f) calls f(Command<...>{}) for every entry.
// Run time:      FindCommand(id) / AllCommands() with type-erased MessageType
//                descriptors, for tools that pick the command by number.
// Everything here is immutable after static initialisation; safe on any thread.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/Codec.h"
#include "protocol/FixedText.h"
#include "protocol/Messages.h"
#include "protocol/Outcomes.h"

namespace protocol {

// The missing half of a command that has no request or no reply.
struct NoMessage {};

namespace wire {

// How the server treats a command, where it differs from the rest.
enum CommandFlags : unsigned {
    kCommon = 0,
    kBeforeLogin = 1u << 0,     // admitted on a connection without a logged-in user
    kLogAfterDecode = 1u << 1,  // the log text is a format for the request's user id
};

template <int Id, FixedText Log, class Req, class Rep, FixedText Preset = outcome::kDone,
          unsigned Flags = kCommon>
struct Command {
    static constexpr int kId = Id;
    // The message line the dispatcher logs for the command.
    static constexpr std::string_view kLogText = Log.view();
    using Request = Req;
    using Reply = Rep;
    static constexpr std::string_view kPresetErrorText = Preset.view();
    static constexpr unsigned kFlags = Flags;
    // Zero-terminated, for the log's format.
    static constexpr const char* logText() { return Log.text; }
    static constexpr const char* presetErrorText() { return Preset.text; }
};

// clang-format off
using CommandList = std::tuple<
    Command<2,  "开始查询：校验Login信息!!", KV_Login_Requst, KV_Login_Reply, outcome::kDone, kBeforeLogin>,
    Command<3,  "开始查询：校对版本号!!", KV_CheckVersion_Request, KV_CheckVersion_Reply, outcome::kDone, kBeforeLogin>,
    Command<4,  "获取基本信息！！", KV_BaseInformation_Request, KV_BaseInformation_Reply, outcome::kNone>,
    Command<5,  "请求or操作物料表", KV_ReadGoodsTable_Request, KV_ReadGoodsTable_Reply>,
    Command<6,  "请求or操作渠道表", KV_ReadChannelTable_Request, KV_ReadChannelTable_Reply>,
    Command<7,  "请求or操作套餐表", KV_ReadSetMealTable_Request, KV_ReadSetMealTable_Reply>,
    Command<8,  "请求仓库表", KV_ReadRepertory_Request, KV_ReadRepertory_Reply>,
    Command<9,  "获取库存！", KV_ReadStockAdd_Request, KV_ReadStockAdd_Reply>,
    Command<10, "库存操作！！", KV_HandleStock_Request, KV_HandleStock_Reply>,
    Command<11, "库存消耗查询！！", KV_StockExpend_Request, KV_StockExpend_Reply>,
    Command<12, "库存消耗操作！！", KV_HandleStockExpend_Request, KV_HandleStockExpend_Reply>,
    Command<14, "库存一览查询！！", KV_StockQuery_Request, KV_StockQuery_Reply>,
    Command<15, "分仓情况查询！！", KV_ReadRepertoryQuery_Request, KV_ReadRepertoryQuery_Reply>,
    Command<16, "查询订单状态 -- 待发货！！", KV_GoodsTable_Request, KV_GoodsTable_Reply>,
    Command<17, "查询订单状态 -- 已发货！！", KV_GoodsTable_Request, KV_GoodsTable_Reply>,
    Command<18, "查询订单状态 -- 第三方发货！！", KV_GoodsTable_Request, KV_GoodsTable_Reply>,
    Command<19, "打印成功！！", KV_HandleState_Request, KV_HandleState_Reply>,
    Command<20, "待发货订单弃单！！", KV_HandleStateOther_Request, KV_HandleStateOther_Reply>,
    Command<21, "弃单转为待发货！！", KV_HandleStateOther_Request, KV_HandleStateOther_Reply>,
    Command<22, "待发货转为第三方发货！！", KV_SetStateThirdSent_Request, KV_SetStateThirdSent_Reply, outcome::kNone>,
    Command<23, "读取弃单表！！", KV_ReadDropGoods_Request, KV_ReadDropGoods_Reply>,
    Command<24, "读取退还记录表！！", KV_ReadReturnGoods_Request, KV_ReadReturnGoods_Reply>,
    Command<25, "读取补发记录表！！", KV_ReadReissue_Request, KV_ReadReissue_Reply>,
    Command<26, "处理退还记录表！！", KV_HandleReturnGoods_Request, KV_HandleReturnGoods_Reply, outcome::kNone>,
    Command<27, "处理补发记录表！！", KV_HandleReissue_Request, KV_HandleReissue_Reply, outcome::kNone>,
    Command<28, "修改已发货快递单号！！ Uid = %d", KV_HandSentExpressNumber_Request, KV_HandSentExpressNumber_Reply, outcome::kNone, kLogAfterDecode>,
    Command<29, "查询补发订单号是否存在！！", KV_CheckReissue_Request, KV_CheckReissue_Reply, outcome::kNone>,
    Command<30, "校验导入数据是否发货！！", KV_CheckSentOrder_Request, KV_CheckSentOrder_Reply, outcome::kNone>,
    Command<31, "查询退还订单号是否存在！！", KV_CheckReturnGoods_Request, KV_CheckReturnGoods_Reply, outcome::kNone>,
    Command<32, "获取补发订单物料列表！！", KV_ReadReissueData_Request, KV_ReadReissueData_Reply, outcome::kNone>,
    Command<33, "导入订单！！", KV_ImportOrder_Request, KV_ImportOrder_Reply>,
    Command<34, "检查数据锁定", KV_PrintLockCheck_Request, KV_PrintLockCheck_Reply, outcome::kNone>,
    Command<35, "释放数据锁定", KV_PrintFreeLock_Notice, NoMessage>,
    Command<36, "E_KV_AspNetPrint", KV_AspNetPrint_Request, KV_AspNetPrint_Reply>,
    Command<37, "导入淘宝订单", KV_ImportTaobaoOrder_Request, KV_ImportTaobaoOrder_Reply>,
    Command<38, "读取淘宝发货订单", KV_ReadTaobaoSendOrder_Request, KV_ReadTaobaoSendOrder_Reply>,
    Command<39, "读取淘宝退单", KV_ReadTaobaoSendOrder_Request, KV_ReadTaobaoSendOrder_Reply>,
    Command<40, "操作淘宝物料映射表", KV_TaobaoMappingTab_Request, KV_TaobaoMappingTab_Reply>,
    Command<41, "操作淘宝退单", KV_HandleTaobaoSendToReturn_Request, KV_HandleTaobaoSendToReturn_Reply>,
    Command<42, "批量打印检查数据锁定", KV_BulkPrintLockCheck_Request, KV_BulkPrintLockCheck_Reply>,
    Command<43, "送修查询！！", KV_SendRepair_Request, KV_SendRepair_Reply>,
    Command<44, "送修操作！！", KV_HandleSendRepair_Request, KV_HandleSendRepair_Reply>,
    Command<45, "操作海信商品映射表", KV_HaiXinMappingTab_Request, KV_HaiXinMappingTab_Reply>,
    Command<46, "查询补打订单表", KV_ReprintOrder_Request, KV_ReprintOrder_Reply>,
    Command<47, "操作补打订单表", KV_HandleReprintOrder_Request, KV_HandleReprintOrder_Reply>,
    Command<48, "分仓快存情况查询！！", KV_ReadRepertoryQuerySave_Request, KV_ReadRepertoryQuerySave_Reply>,
    Command<49, "补全省市县", KV_GoodsTable_UpdateWaitforSendOrder_Request, KV_GoodsTable_Reply>,
    Command<51, "导入erp已发货订单", KV_ImportErpSend_Request, KV_ImportErpSend_Reply>,
    Command<52, "邮件查询", KV_MailReceive_Request, KV_MailReceive_Reply>,
    Command<53, "邮件插入", KV_MailSend_Request, KV_MailSend_Reply>,
    Command<54, "插入发货通知", KV_SendGoodsMsgInsert_Request, KV_SendGoodsMsg_Reply>,
    Command<55, "更新发货通知", KV_SendGoodsMsgUpdate_Request, KV_SendGoodsMsg_Reply>,
    Command<56, "查询发货通知", NoMessage, KV_SendGoodsMsg_Reply>>;
// clang-format on

namespace detail {
template <int Id, std::size_t I = 0>
constexpr std::size_t commandIndex() {
    if constexpr (I == std::tuple_size_v<CommandList>) {
        return I;
    } else if constexpr (std::tuple_element_t<I, CommandList>::kId == Id) {
        return I;
    } else {
        return commandIndex<Id, I + 1>();
    }
}
}  // namespace detail

// True when Id is a command of the table.
template <int Id>
inline constexpr bool kIsCommand = detail::commandIndex<Id>() < std::tuple_size_v<CommandList>;

// The table entry of a command id; a compile error for an id that is not one.
template <int Id>
requires kIsCommand<Id>
using CommandTypes = std::tuple_element_t<detail::commandIndex<Id>(), CommandList>;

// Calls f(Command<...>{}) for every command, in ascending id order.
template <class F>
constexpr void ForEachCommand(F&& f) {
    std::apply([&](auto... c) { (f(c), ...); }, CommandList{});
}

// A message type, erased, for tools that choose it at run time.
struct MessageType {
    std::string_view name;
    // Field names and types in wire order, records expanded.
    std::vector<FieldDescription> (*fields)();
    // The encoding of a freshly constructed message.
    std::string (*defaultBytes)();
    // Fields given by name (missing ones keep their defaults); throws
    // std::invalid_argument on a wrong type or an unknown field.
    std::string (*jsonToBytes)(const nlohmann::ordered_json&);
    // The fields decoded from bytes; a message that ends early shows the
    // defaults of the fields it did not reach.
    nlohmann::ordered_json (*bytesToJson)(std::string_view);
};

// The descriptor of a message type. Defined (and explicitly instantiated for
// every message) in the library, so that the heavy codec instantiations are
// compiled once, in parallel pieces.
template <class M>
const MessageType* MessageTypeOf();

template <>
inline const MessageType* MessageTypeOf<NoMessage>() {
    return nullptr;
}

struct CommandInfo {
    int id = 0;
    std::string_view log_text;
    const MessageType* request = nullptr;  // nullptr: the command carries none (56)
    const MessageType* reply = nullptr;    // nullptr: no reply is sent (35)
    unsigned flags = kCommon;              // CommandFlags
};

// Every command in ascending id order.
const std::vector<CommandInfo>& AllCommands();
// nullptr for an id that is not a command.
const CommandInfo* FindCommand(int id);
// Every distinct message type of the commands, then the peer-server bodies.
const std::vector<const MessageType*>& AllMessageTypes();

}  // namespace wire

using wire::AllCommands;
using wire::CommandTypes;
using wire::FindCommand;

}  // namespace protocol
