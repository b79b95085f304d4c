#pragma once
// Every statement of the order handlers, each with the tag its failure is
// logged with. The state codes in a text are those of core::State, written in
// at compile time, so the text (and the log line that shows it) is one
// constant. A listing names the columns its handler reads.

#include "core/HandlerSteps.h"
#include "core/OrderTable.h"
#include "core/StatementText.h"

namespace orders::statements {

using core::kCode;
using core::kCodes;
using core::kSql;
using core::SqlPart;
using core::Statement;

inline constexpr const char* kImportTag = "\t [E_KV_IMPORT] %s";
inline constexpr const char* kWaitForSendTag = "\t [E_KV_WAITFORSEND] %s";
inline constexpr const char* kThirdSentTag = "\t [E_KV_THIRDSENT] %s";
inline constexpr const char* kDropGoodsTag = "\t [Read_DropGoods] %s";
inline constexpr const char* kShipTag = "\t [Handle 1 to 2] %s";
inline constexpr const char* kDropTag = "\t [HandleState 1 To 20] %s";
inline constexpr const char* kRestoreTag = "\t [HandleState 40 To 1] %s";
inline constexpr const char* kHandOverTag = "\t [HandleState 1 To 30] %s";
inline constexpr const char* kExpressNumberTag = "\t [Handle_SentExpressNumber] %s";
inline constexpr const char* kCheckSentTag = "\t [Check_SentData] %s";
inline constexpr const char* kUpdateWaitingTag = "\t [Handle_UpdateWaitforSendOrder] %s";
inline constexpr const char* kErpSendTag = "\t [Handle_ImportErpSend] %s";

// The columns of an order row that ReadWaitForSendInfo reads, by view.
inline constexpr SqlPart kRowColumns =
    "SendNumber, Type, RealName, Phone, Address, shipper, OrderId, State, ExpressCompany, "
    "ExpressNum, item_name_1, item_name_2, item_name_3, province, city, county, price, Num, "
    "CreateDate";
inline constexpr auto kSelectWaitingRows =
    kSql<"SELECT ", kRowColumns, ", UserAccount FROM backend_Fennick_Logistics">;
inline constexpr auto kSelectShippedRows =
    kSql<"SELECT ", kRowColumns, ", RepertoryID, FinallyPrintTime FROM backend_Fennick_Logistics">;

// The shipping mark of the statements that ship rows (19, 51), bound to the
// current time. A row already shipped keeps the time of its first mark: the
// stock figures count a shipment by that time, and a second mark would count
// it again after the snapshot that holds it already.
inline constexpr auto kShippingMark =
    kSql<"FinallyPrintTime = CASE WHEN State = ", kCode<core::kShipped>,
         " AND FinallyPrintTime IS NOT NULL THEN FinallyPrintTime ELSE ? END">;

// Import (33): run once per order, through the session directly.
inline constexpr Statement kOrderExists{
    kImportTag, "SELECT OrderId FROM backend_Fennick_Logistics WHERE OrderId = ?"};
inline constexpr Statement kSendNumbersAfter{kImportTag, core::kSendNumbersAfterText};
inline constexpr Statement kOrderInsert{
    kImportTag,
    "INSERT INTO backend_Fennick_Logistics (Type, RealName, Phone, province, city, county, "
    "Address, shipper, OrderId, State, SendNumber, CreateDate, item_name_1, item_name_2, "
    "item_name_3, price, num) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};

// Listings by state: waiting (16), shipped (17), shipped by a third party
// (18), dropped (23). The handler appends the date range, the filters and
// then the order.
inline constexpr Statement kWaitingOrders{
    kWaitForSendTag,
    kSql<kSelectWaitingRows, " WHERE State IN (", kCodes<core::kWaitingOther, core::kWaiting>,
         ")">.text};
inline constexpr const char* kWaitingOrdering = " ORDER BY State DESC, SendNumber DESC";
inline constexpr Statement kShippedOrders{
    kWaitForSendTag, kSql<kSelectShippedRows, " WHERE State = ", kCode<core::kShipped>>.text};
inline constexpr const char* kShippedOrdering = " ORDER BY FinallyPrintTime DESC";
inline constexpr Statement kThirdPartyOrders{
    kThirdSentTag, kSql<kSelectWaitingRows, " WHERE State = ", kCode<core::kThirdParty>>.text};
inline constexpr const char* kThirdPartyOrdering = " ORDER BY SendNumber DESC";
inline constexpr Statement kDroppedOrders{
    kDropGoodsTag,
    kSql<"SELECT SendNumber, Type, RealName, Phone, Address, shipper, OrderId "
         "FROM backend_Fennick_Logistics WHERE State = ",
         kCode<core::kDropped>>.text};

// Shipping (19) and the shipment notice (19, 22).
inline constexpr Statement kShip{
    kShipTag, kSql<"UPDATE backend_Fennick_Logistics SET State = ?, ExpressCompany = ?, "
                   "ExpressNum = ?, RepertoryID = ?, RealName = ?, Phone = ?, Address = ?, ",
                   kShippingMark, " WHERE shipper = ? AND SendNumber = ?">.text};
// The parcels of a send number that the notice counts.
inline constexpr Statement kNoticeParcels{
    kShipTag, kSql<"SELECT Type, State, Phone FROM backend_Fennick_Logistics WHERE State <> ",
                   kCode<core::kDropped>, " AND SendNumber = ?">.text};
// The row whose items the notice of 19 names, when the send number has
// several parcels.
inline constexpr const char* kShippedOrderItems =
    "SELECT item_name_1, item_name_2, item_name_3 FROM backend_Fennick_Logistics "
    "WHERE shipper = ? AND OrderId = ?";

// Drop (20) and restore (21): from one state to another, both bound.
inline constexpr const char* kMoveState =
    "UPDATE backend_Fennick_Logistics SET State = ? WHERE shipper = ? AND OrderId = ? AND "
    "State = ? AND SendNumber = ?";
inline constexpr Statement kDrop{kDropTag, kMoveState};
inline constexpr Statement kRestore{kRestoreTag, kMoveState};

// Hand-over to a third party (22). The rows handed over give the notice its
// tracking number and, when the send number has several parcels, its items.
inline constexpr Statement kHandOver{
    kHandOverTag,
    kSql<"UPDATE backend_Fennick_Logistics SET State = ", kCode<core::kThirdParty>,
         ", ExpressCompany = ?, ExpressNum = ? WHERE SendNumber = ? AND State = ",
         kCode<core::kWaiting>>.text};
inline constexpr Statement kHandedOver{
    kHandOverTag,
    kSql<"SELECT ExpressCompany, ExpressNum, item_name_1, item_name_2, item_name_3 "
         "FROM backend_Fennick_Logistics WHERE SendNumber = ? AND State = ",
         kCode<core::kThirdParty>>.text};

// Tracking number correction (28).
inline constexpr Statement kExpressNumberUpdate{
    kExpressNumberTag, "UPDATE backend_Fennick_Logistics SET ExpressNum = ? WHERE SendNumber = ?"};

// Shipped check (30), per order id.
inline constexpr Statement kShippedOrder{
    kCheckSentTag,
    kSql<"SELECT ExpressNum, ExpressCompany FROM backend_Fennick_Logistics "
         "WHERE OrderId = ? AND State IN (",
         kCodes<core::kShipped, core::kThirdParty>, ")">.text};

// Address completion (49), then the waiting parcels of state 1.
inline constexpr Statement kAddressUpdate{
    kUpdateWaitingTag,
    "UPDATE backend_Fennick_Logistics SET province = ?, city = ?, county = ?, Address = ?, "
    "RealName = ?, Phone = ? WHERE SendNumber = ?"};
inline constexpr Statement kWaitingAfterUpdate{
    kUpdateWaitingTag, kSql<kSelectWaitingRows, " WHERE State in (  ", kCode<core::kWaiting>,
                            " )   ORDER BY SendNumber  desc">.text};

// ERP shipments (51), per order id.
inline constexpr Statement kErpShipped{
    kErpSendTag,
    kSql<"UPDATE backend_Fennick_Logistics SET State = ", kCode<core::kShipped>, ", ",
         kShippingMark, ", ExpressCompany = ?, ExpressNum = ?, RepertoryID = ? WHERE OrderId = ?">
        .text};

}  // namespace orders::statements
