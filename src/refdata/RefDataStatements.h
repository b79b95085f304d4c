/*
 * Holds the SQL of the reference-data commands as compile-time constants, each pairing a log tag
 * with a statement text. Values are bound to the question marks by position, so a handler's
 * parameter list has to follow the order written here, which often differs between the update and
 * the insert of one table. Result columns are read by name, so renaming or dropping one in a
 * SELECT also affects the row callback that reads it. The two Taobao listings are only the
 * beginning of a statement and are completed at run time.
 */
#pragma once
// Every statement of the reference-data handlers, each with the tag its
// failure is logged with. A listing names the columns its handler reads; no
// index of the schema holds all of them, so the rows and their order are
// those of the whole row.

#include "core/HandlerSteps.h"

namespace refdata::statements {

using core::Statement;

// Each tag is a format with exactly one %s; a changed tag has to keep that single string argument.
inline constexpr const char* kGoodsTag = "\t [E_KV_GoodsTable] %s";
inline constexpr const char* kChannelTag = "\t [E_KV_ChannelTable] %s";
inline constexpr const char* kSetMealTag = "\t [ReadHandle_TradeTable] %s";
inline constexpr const char* kRepertoryTag = "\t [LoadRepertoryTable] %s";
inline constexpr const char* kTaobaoMappingTag = "\t [Handle_TaobaoMappingTab] %s";
inline constexpr const char* kHaiXinMappingTag = "\t [Handle_HaiXinMappingTab] %s";
inline constexpr const char* kImportTag = "\t [E_KV_IMPORT] %s";
inline constexpr const char* kSendOrderTag = "\t [ReadTaobaoSendOrder] %s";
inline constexpr const char* kReturnOrderTag = "\t [ReadTaobaoReturnOrder] %s";

// Items (5).
inline constexpr Statement kGoodsList{
    kGoodsTag,
    "SELECT item_name, item_body, item_type, shipper, shipper_body, price "
    "FROM user_malls_itemlist_tab ORDER BY item_type DESC"};
// The key item_name is bound last here but first in kGoodsInsert. Both take six values, so a list
// in the wrong order would still have the right count.
inline constexpr Statement kGoodsUpdate{
    kGoodsTag,
    "UPDATE user_malls_itemlist_tab SET item_body = ?, item_type = ?, shipper = ?, "
    "shipper_body = ?, price = ? WHERE item_name = ?"};
inline constexpr Statement kGoodsInsert{
    kGoodsTag,
    "INSERT INTO user_malls_itemlist_tab (item_name, item_body, item_type, shipper, "
    "shipper_body, price) VALUES (?, ?, ?, ?, ?, ?)"};

// Channels (6).
inline constexpr Statement kChannelList{
    kChannelTag, "SELECT shipper, shipper_body, Able FROM backend_Fennick_Shipper"};
// Binds shipper_body, Able, shipper, while the insert below binds shipper first.
inline constexpr Statement kChannelUpdate{
    kChannelTag, "UPDATE backend_Fennick_Shipper SET shipper_body = ?, Able = ? WHERE shipper = ?"};
inline constexpr Statement kChannelInsert{
    kChannelTag,
    "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) VALUES (?, ?, ?)"};

// Set meals (7).
inline constexpr Statement kSetMealList{
    kSetMealTag,
    "SELECT trade_name, trade_body, trade_type, item_1, item_2, item_3, item_1_num, item_2_num, "
    "item_3_num, price, Valid FROM user_malls_tradelist_tab ORDER BY trade_name"};
// Price and Valid are bound between the three items and their three amounts. kSetMealInsert
// instead takes them before the items and pairs each item with its amount. Both statements have
// eleven parameters, so a mix-up does not show in the count.
inline constexpr Statement kSetMealUpdate{
    kSetMealTag,
    "UPDATE user_malls_tradelist_tab SET trade_body = ?, trade_type = ?, item_1 = ?, "
    "item_2 = ?, item_3 = ?, price = ?, Valid = ?, item_1_num = ?, item_2_num = ?, "
    "item_3_num = ? WHERE trade_name = ?"};
inline constexpr Statement kSetMealInsert{
    kSetMealTag,
    "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, trade_type, price, Valid, "
    "item_1, item_1_num, item_2, item_2_num, item_3, item_3_num) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};

// Warehouse express addresses (8); the listing is the cache's loader.
inline constexpr Statement kRepertoryUpdate{
    kRepertoryTag,
    "UPDATE backend_Fennick_Repertory SET ExpressAddress_1 = ?, ExpressAddress_2 = ?, "
    "ExpressAddress_3 = ?, ExpressPhone = ?, ExpressAddressInfo = ? WHERE RepertoryName = ?"};

// Taobao variant text → item body (40). No duplicate test: an identical
// second row is the table's business.
inline constexpr Statement kTaobaoMappingList{
    kTaobaoMappingTag,
    "SELECT Taobao_Body, Item_Body FROM backend_Fennick_TaobaoMappingTab "
    "ORDER BY Item_Body DESC"};
// Taobao_Body is bound twice: the new text first, the old one last. The old text is part of the
// key because one Item_Body may have several Taobao texts; identical rows are changed together.
inline constexpr Statement kTaobaoMappingUpdate{
    kTaobaoMappingTag,
    "UPDATE backend_Fennick_TaobaoMappingTab SET Taobao_Body = ? "
    "WHERE Item_Body = ? AND Taobao_Body = ?"};
// Valid is fixed at 1 and is not a parameter. The listing above does not filter on it.
inline constexpr Statement kTaobaoMappingInsert{
    kTaobaoMappingTag,
    "INSERT INTO backend_Fennick_TaobaoMappingTab (Taobao_Body, Item_Body, Valid) "
    "VALUES (?, ?, 1)"};

// HaiXin product text → set-meal body (45).
inline constexpr Statement kHaiXinMappingList{
    kHaiXinMappingTag, "SELECT HaiXinTrade_Body, Trade_Body FROM backend_Fennick_HaiXinMappingTab"};
// The key is Trade_Body alone, so all rows with that set-meal body receive the same new text.
// Unlike the Taobao update, no old text is bound.
inline constexpr Statement kHaiXinMappingUpdate{
    kHaiXinMappingTag,
    "UPDATE backend_Fennick_HaiXinMappingTab SET HaiXinTrade_Body = ? WHERE Trade_Body = ?"};
inline constexpr Statement kHaiXinMappingInsert{
    kHaiXinMappingTag,
    "INSERT INTO backend_Fennick_HaiXinMappingTab (HaiXinTrade_Body, Trade_Body, Valid) "
    "VALUES (?, ?, 1)"};

// Taobao import (37). The existence tests read no column.
inline constexpr Statement kTaobaoLineImported{
    kImportTag,
    "SELECT * FROM backend_Fennick_TaobaoOrder "
    "WHERE OrderId = ? AND ColorType = ? AND Trade_Body = ?"};
// State and RepertoryID are literals in front of the last placeholder: ColorType is the fourteenth
// column but the twelfth parameter.
inline constexpr Statement kTaobaoLineInsert{
    kImportTag,
    "INSERT INTO backend_Fennick_TaobaoOrder (AddDate, OrderId, Trade_Body, Amount, CusName, "
    "Phone, Address, shipper, item_name_1, item_name_2, item_name_3, State, RepertoryID, "
    "ColorType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, 3, ?)"};
// The alias a is the name under which the row callback reads the count. An aggregate without GROUP
// BY yields one row even when no line matches, with the count 0.
inline constexpr Statement kTaobaoWaitingCount{
    kImportTag,
    "SELECT COUNT(*) AS a FROM backend_Fennick_TaobaoOrder WHERE OrderId = ? AND State = -1"};
// Has no condition on State, so all lines of the order under that shipper get the new date. The
// caller decides when this is wanted.
inline constexpr Statement kTaobaoRedate{
    kImportTag,
    "UPDATE backend_Fennick_TaobaoOrder SET AddDate = ? WHERE shipper = ? AND OrderId = ?"};
// Also matches lines already in State 2. Running it again keeps their state and replaces the
// customer's name, phone and address.
inline constexpr Statement kTaobaoShipped{
    kImportTag,
    "UPDATE backend_Fennick_TaobaoOrder SET State = 2, CusName = ?, Phone = ?, Address = ? "
    "WHERE shipper = ? AND OrderId = ?"};

// Listings of shipped (38) and returned (39) lines; the handler appends the
// filters and the order.
inline constexpr Statement kShippedTaobaoLines{
    kSendOrderTag,
    "SELECT AddDate, Trade_Body, Amount, item_name_1, item_name_2, item_name_3, OrderId, "
    "CusName, Phone, Address, ColorType FROM backend_Fennick_TaobaoOrder WHERE State = 2"};
// Selects the same column names as kShippedTaobaoLines, which lets one row callback read both
// tables. Both texts end inside a WHERE clause, so an appended filter has to begin with AND.
inline constexpr Statement kReturnedTaobaoLines{
    kReturnOrderTag,
    "SELECT AddDate, Trade_Body, Amount, item_name_1, item_name_2, item_name_3, OrderId, "
    "CusName, Phone, Address, ColorType FROM backend_Fennick_TaobaoReturnOrder WHERE State = 50"};

// Return of a shipped line (41), under the tag of 38.
inline constexpr Statement kTaobaoLineReturned{
    kSendOrderTag,
    "SELECT * FROM backend_Fennick_TaobaoReturnOrder "
    "WHERE State = 50 AND OrderId = ? AND Trade_Body = ? AND ColorType = ?"};
// Takes the same three key values in the same order as kTaobaoLineReturned. It also reads
// item_name_4 and item_name_5, which the listings leave out, because the return record copies
// them.
inline constexpr Statement kShippedTaobaoLine{
    kSendOrderTag,
    "SELECT OrderId, Trade_Body, Amount, CusName, Phone, Address, item_name_1, item_name_2, "
    "item_name_3, item_name_4, item_name_5, ColorType FROM backend_Fennick_TaobaoOrder "
    "WHERE State = 2 AND OrderId = ? AND Trade_Body = ? AND ColorType = ?"};
// Sixteen columns but fourteen parameters: the empty shipper and State 50 are literals, and
// RepertoryID after them is the last value bound. State 50 is what the return listing and
// kTaobaoLineReturned look for.
inline constexpr Statement kTaobaoReturnInsert{
    kSendOrderTag,
    "INSERT INTO backend_Fennick_TaobaoReturnOrder (AddDate, OrderId, Trade_Body, Amount, "
    "CusName, Phone, Address, item_name_1, item_name_2, item_name_3, item_name_4, item_name_5, "
    "ColorType, shipper, State, RepertoryID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 50, ?)"};

}  // namespace refdata::statements
