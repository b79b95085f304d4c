#pragma once
// The statements of stock, each with the tag its failure is logged with: the
// record books (movements, returns, reissues, reprints), the stored
// snapshots and the fixed statements of the stock figures (whose grouped sums
// StockFigures.* and the overview compose from their tables of parts). A
// listing names the columns its handler reads; the handler appends its
// filters and its order. "{now}" is the database server's current local
// date-time (core::kServerNow). The state codes of order rows are those of
// core::State, written in at compile time.

#include "core/HandlerSteps.h"
#include "core/OrderTable.h"
#include "core/StatementText.h"

namespace stock::statements {

using core::kCode;
using core::kCodes;
using core::kSql;
using core::SqlPart;
using core::Statement;

inline constexpr const char* kAddTag = "\t [E_KV_STOCKADD] %s";
// Recording an addition and listing consumption or repairs share one tag.
inline constexpr const char* kAddHandleTag = "\t [E_KV_STOCKADDHANDLE] %s";
inline constexpr const char* kHandleExpendTag = "\t [E_KV_STOCKEXPENDHANDLE] %s";
inline constexpr const char* kCheckReturnTag = "\t [Check_ReturnGoods] %s";
inline constexpr const char* kHandleReturnTag = "\t [Handle_ReturnGoods] %s";
inline constexpr const char* kReadReturnTag = "\t [Read_ReturnGoods] %s";
inline constexpr const char* kCheckReissueTag = "\t [Check_Reissue] %s";
// Recording a reissue and recording a reprint share one tag, and so do
// their listings.
inline constexpr const char* kHandleReissueTag = "\t [Handle_Reissue] %s";
inline constexpr const char* kReadReissueTag = "\t [Read_Reissue] %s";
inline constexpr const char* kReissueDataTag = "\t [Read_ReissueData] %s";
inline constexpr const char* kSavedStockTag = "\t [Read_RepertoryQuerySave] %s";
inline constexpr const char* kOverviewTag = "\t [E_KV_STOCKQUERY] %s";
// The availability check (34, 42): the figures' statements and the order's
// items have tags of their own.
inline constexpr const char* kStockCheckTag = "\t 检查库存量失败 %s";
inline constexpr const char* kCheckedOrderTag = "\t CheckRepertoryAble %s";
// The warehouse query (15) and the daily snapshot share one tag.
inline constexpr const char* kWarehouseQueryTag = "\t [E_KV_REPERTORYQUERY] %s";

// Additions (9, 10) and consumption and repairs (11, 12, 43, 44).
inline constexpr Statement kAdditions{
    kAddTag,
    "SELECT AddDate, item_name, Cost, Number, DesSource, RepertoryID "
    "FROM backend_Fennick_StockAdd"};
inline constexpr Statement kConsumption{
    kAddHandleTag,
    "SELECT ExpendDate, item_name, ExpendNum, Describle, RepertoryID "
    "FROM backend_Fennick_StockExpend"};
inline constexpr Statement kAdditionInsert{
    kAddHandleTag,
    "INSERT INTO backend_Fennick_StockAdd (AddDate, item_name, Cost, Number, DesSource, "
    "RepertoryID) VALUES (?, ?, ?, ?, ?, ?)"};
inline constexpr Statement kConsumptionInsert{
    kHandleExpendTag,
    "INSERT INTO backend_Fennick_StockExpend (ExpendDate, item_name, ExpendNum, Describle, "
    "RepertoryID) VALUES (?, ?, ?, ?, ?)"};

// The order of a send number that a return (31) or a reissue (29) completes.
inline constexpr const char* kOrderOfSendNumber =
    "SELECT RealName, Phone, Address, shipper, Type, OrderId FROM backend_Fennick_Logistics "
    "WHERE SendNumber = ?";
inline constexpr Statement kReturnedOrder{kCheckReturnTag, kOrderOfSendNumber};
inline constexpr Statement kReissuedOrder{kCheckReissueTag, kOrderOfSendNumber};

// The leading columns of reissue and return records (AppendRecordColumns).
inline constexpr SqlPart kRecordColumns =
    "AddDate, Reason, SendNumber, CusName, Phone, shipper, item_name_1, item_name_2, item_name_3";

// Returns (24, 26).
inline constexpr Statement kReturnInsert{
    kHandleReturnTag,
    "INSERT INTO backend_Fennick_ReturnGoods (AddDate, Reason, SendNumber, CusName, Phone, "
    "shipper, item_name_1, item_name_2, item_name_3, RepertoryID, Remark1, Remark2) "
    "VALUES ({now}, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
inline constexpr Statement kReturns{
    kReadReturnTag,
    kSql<"SELECT ", kRecordColumns, ", RepertoryID FROM backend_Fennick_ReturnGoods">.text};

// Reissues (25, 27, 32). Recording one counts the day's send numbers the
// way the order import does, reads the region of the source order and
// stores a waiting order and the record.
inline constexpr Statement kSendNumbersAfter{kHandleReissueTag, core::kSendNumbersAfterText};
inline constexpr Statement kSourceRegion{
    kHandleReissueTag,
    "SELECT province, city, county FROM backend_Fennick_Logistics WHERE SendNumber = ?"};
inline constexpr Statement kReissueOrderInsert{
    kHandleReissueTag,
    "INSERT INTO backend_Fennick_Logistics (Type, RealName, Phone, Address, shipper, OrderId, "
    "State, SendNumber, CreateDate, item_name_1, item_name_2, item_name_3, province, city, "
    "county) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
inline constexpr Statement kReissueInsert{
    kHandleReissueTag,
    "INSERT INTO backend_Fennick_Reissue (AddDate, Reason, SendNumber, CusName, Phone, shipper, "
    "item_name_1, item_name_2, item_name_3, NewSendNumber) "
    "VALUES ({now}, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
inline constexpr Statement kReissues{
    kReadReissueTag,
    kSql<"SELECT ", kRecordColumns, ", NewSendNumber FROM backend_Fennick_Reissue">.text};
inline constexpr Statement kReissueItems{
    kReissueDataTag,
    "SELECT item_name_1, item_name_2, item_name_3 FROM backend_Fennick_Reissue "
    "WHERE NewSendNumber = ?"};

// Reprints (46, 47).
inline constexpr Statement kReprintInsert{
    kHandleReissueTag,
    "INSERT INTO backend_Fennick_Reprint (AddDate, SendNumber, RealName, Address, Phone, "
    "shipper, item_name_1, item_name_2, item_name_3, ReprintSendNumber) "
    "VALUES ({now}, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
inline constexpr Statement kReprints{
    kReadReissueTag,
    "SELECT AddDate, ReprintSendNumber, RealName, Address, Phone, shipper, item_name_1, "
    "item_name_2, item_name_3, SendNumber FROM backend_Fennick_Reprint"};

// Stored snapshots (48); the handler appends the date range and the order.
inline constexpr Statement kSavedStock{
    kSavedStockTag,
    "SELECT SaveTime, ItemName, RepertoryShangHai, RepertorySuZhou, RepertoryHuZhou, "
    "RepertoryTotal FROM backend_Fennick_RepertorySave WHERE 1 = 1"};
inline constexpr const char* kSavedStockOrdering = " ORDER BY ItemName DESC, SaveTime DESC";

// The newest snapshot, which every stock figure starts from: its day and its
// rows, read under the tag of the command that computes the figure.
inline constexpr const char* kSnapshotCutOff =
    "SELECT SaveTime from backend_Fennick_RepertorySave where SaveTime = "
    "(select MAX(SaveTime) FROM backend_Fennick_RepertorySave) ";
inline constexpr const char* kSnapshotRows =
    "SELECT ItemName, RepertoryShangHai, RepertorySuZhou, RepertoryHuZhou, RepertoryTotal "
    "FROM backend_Fennick_RepertorySave WHERE SaveTime >= ? ORDER BY SaveTime";

// The items an order ships, for the availability check (34, 42): its own
// slots, or for a reissue order those of its reissue record.
inline constexpr Statement kCheckedOrder{
    kCheckedOrderTag,
    "SELECT Type, item_name_1, item_name_2, item_name_3 FROM backend_Fennick_Logistics "
    "WHERE SendNumber = ?"};
inline constexpr Statement kCheckedReissue{
    kCheckedOrderTag,
    "SELECT item_name_1, item_name_2, item_name_3 FROM backend_Fennick_Reissue "
    "WHERE NewSendNumber = ?"};

// The daily snapshot: one row per item, in the table's column order
// (SaveTime, an empty remark, warehouses 2, 1 and 3, the total, the item).
inline constexpr Statement kSnapshotInsert{
    kWarehouseQueryTag, "INSERT INTO backend_Fennick_RepertorySave VALUES (?, ?, ?, ?, ?, ?, ?)"};

// The orders the figures count as shipped (d), word for word the condition
// of the partial indexes that hold them, so that the planners take those.
inline constexpr const char* kShippedByUs =
    kSql<"State = ", kCode<core::kShipped>, " AND shipper IN ('jiajia', 'haixin')">.text;
// The orders of the overview (14) that wait to be shipped by us (f).
inline constexpr const char* kWaitingByUs =
    kSql<"State = ", kCode<core::kWaiting>, " AND shipper IN ('jiajia', 'haixin')">.text;

// Every reissue record of the overview (14) with the shipped or waiting
// reissue order it pairs with (customer name, phone and send number), driven
// from the records (few, or none at all) through the order table's
// send-number index.
inline constexpr Statement kReissuePairs{
    kOverviewTag,
    kSql<"SELECT L.id AS id, L.State AS state, CASE WHEN L.shipper IN ('jiajia', 'haixin') THEN 1 "
         "ELSE 0 END AS byUs, L.item_name_1 AS l1, L.item_name_2 AS l2, L.item_name_3 AS l3, "
         "R.item_name_1 AS r1, R.item_name_2 AS r2, R.item_name_3 AS r3 "
         "FROM backend_Fennick_Reissue R CROSS JOIN backend_Fennick_Logistics L "
         "WHERE L.SendNumber = R.SendNumber AND L.RealName = R.CusName AND L.Phone = R.Phone "
         "AND L.Type = 'fnk_wuliaobufa' AND L.State IN (",
         kCodes<core::kWaiting, core::kShipped>, ")">.text};

}  // namespace stock::statements
