#pragma once
// Messages of stock, print locks, reissues, returns and reprints (commands
// 9-12, 14, 15, 24-27, 29, 31, 32, 34, 35, 42-44, 46-48). Fields are in wire
// order. A field named unused is carried for the client and not read by the
// server.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/FixedText.h"

namespace protocol {

// Command 9, stock additions.
struct KV_ReadStockAdd_Request {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    KORVANE_FIELDS(KV_ReadStockAdd_Request, user_id, start_date, end_date)
};

struct KV_ReadStockAdd_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> item_bodies;
    // Whole numbers, although KV_HandleStock_Request takes the cost as a float: a cost of 12.5
    // cannot appear here with its fraction.
    std::vector<int32_t> costs;
    std::vector<int32_t> numbers;
    std::vector<mox::String_T> des_sources;
    std::vector<mox::String_T> warehouse_names;

    KORVANE_FIELDS(KV_ReadStockAdd_Reply, error_text, add_dates, item_bodies, costs, numbers,
                   des_sources, warehouse_names)
};

// Command 10, record a stock addition.
struct KV_HandleStock_Request {
    int32_t user_id = 0;
    mox::String_T item_body;
    // Travels as the four bytes of an IEEE-754 single, lowest byte first: 2.5 has the bits
    // 0x40200000 and is sent as 00 00 20 40. Decimal amounts such as 0.1 have no exact value in
    // this type.
    float cost = 0.0f;
    int32_t number = 0;
    mox::String_T source;
    mox::String_T warehouse_name;

    KORVANE_FIELDS(KV_HandleStock_Request, user_id, item_body, cost, number, source, warehouse_name)
};

struct KV_HandleStock_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleStock_Reply, error_text)
};

// Commands 11 and 43 list consumption rows (11 without the repairs, 43 the
// repairs alone) with one message pair; each command keeps its own names.
template <wire::FixedText Name>
struct StockExpendListRequest {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    // The name comes from the template argument because the struct's own name is the same for both
    // commands. Each argument also makes a distinct type, so a request of command 11 cannot be
    // passed where one of command 43 is expected. A change to these fields changes both commands
    // on the wire.
    KORVANE_NAMED_FIELDS(StockExpendListRequest, Name.view(), user_id, start_date, end_date)
};

// Shared by commands 11 and 43 like the request above, so a column needed by one of them alone
// calls for a separate struct.
template <wire::FixedText Name>
struct StockExpendListReply {
    mox::String_T error_text;
    std::vector<mox::String_T> expend_dates;
    std::vector<mox::String_T> item_bodies;
    std::vector<int32_t> expend_nums;
    std::vector<mox::String_T> descriptions;
    std::vector<mox::String_T> warehouse_names;

    KORVANE_NAMED_FIELDS(StockExpendListReply, Name.view(), error_text, expend_dates, item_bodies,
                         expend_nums, descriptions, warehouse_names)
};

// Commands 12 and 44 record a consumption row and answer with the error text
// alone.
template <wire::FixedText Name>
struct StockExpendRecordReply {
    mox::String_T error_text;

    KORVANE_NAMED_FIELDS(StockExpendRecordReply, Name.view(), error_text)
};

// Command 11, consumption (repairs excluded).
using KV_StockExpend_Request = StockExpendListRequest<"KV_StockExpend_Request">;
using KV_StockExpend_Reply = StockExpendListReply<"KV_StockExpend_Reply">;

// Command 12, record a consumption.
struct KV_HandleStockExpend_Request {
    // Keep the types and their order equal to KV_HandleSendRepair_Request, which has the same
    // layout and differs in the name of its fourth field.
    int32_t user_id = 0;
    mox::String_T item_body;
    int32_t number = 0;
    mox::String_T description;
    mox::String_T warehouse_name;

    KORVANE_FIELDS(KV_HandleStockExpend_Request, user_id, item_body, number, description,
                   warehouse_name)
};

using KV_HandleStockExpend_Reply = StockExpendRecordReply<"KV_HandleStockExpend_Reply">;

// Command 14, stock overview: one entry per listed item in every list.
struct KV_StockQuery_Request {
    int32_t user_id = 0;

    KORVANE_FIELDS(KV_StockQuery_Request, user_id)
};

struct KV_StockQuery_Reply {
    mox::String_T error_text;
    // Entry i of this list names the item that entry i of the other lists describes, so code that
    // fills the reply must append to every list for each item, even when a value is zero.
    std::vector<mox::String_T> item_bodies;
    // This list and ratios hold floats among int32_t lists. Both types take four bytes, so a float
    // list read as integers would not fail but give nonsense: 1.0 has the bits 0x3F800000 and
    // would show as 1065353216.
    std::vector<float> total_costs;
    std::vector<int32_t> units_added;
    std::vector<int32_t> units_consumed;
    std::vector<int32_t> units_sent;
    std::vector<int32_t> units_returned;
    std::vector<int32_t> units_on_hand;
    std::vector<int32_t> stock_values;
    std::vector<int32_t> orders_waiting;
    std::vector<int32_t> orders_last_week;
    std::vector<float> ratios;
    std::vector<int32_t> prices;

    KORVANE_FIELDS(KV_StockQuery_Reply, error_text, item_bodies, total_costs, units_added,
                   units_consumed, units_sent, units_returned, units_on_hand, stock_values,
                   orders_waiting, orders_last_week, ratios, prices)
};

// Command 15, stock per warehouse now (decimal texts).
struct KV_ReadRepertoryQuery_Request {
    int32_t user_id = 0;

    KORVANE_FIELDS(KV_ReadRepertoryQuery_Request, user_id)
};

struct KV_ReadRepertoryQuery_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> item_bodies;
    // The warehouses are fixed columns, not data: another warehouse needs a new list here and in
    // KV_ReadRepertoryQuerySave_Reply, and changes both messages.
    std::vector<mox::String_T> shanghai_stocks;
    std::vector<mox::String_T> suzhou_stocks;
    std::vector<mox::String_T> huzhou_stocks;
    std::vector<mox::String_T> total_stocks;

    KORVANE_FIELDS(KV_ReadRepertoryQuery_Reply, error_text, item_bodies, shanghai_stocks,
                   suzhou_stocks, huzhou_stocks, total_stocks)
};

// Command 24, returns.
struct KV_ReadReturnGoods_Request {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;
    // The other date-range requests in these messages end with end_date; this one has the shipper
    // after it.
    mox::String_T shipper;

    KORVANE_FIELDS(KV_ReadReturnGoods_Request, user_id, start_date, end_date, shipper)
};

struct KV_ReadReturnGoods_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reasons;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shipper_bodies;
    // An order's items are spread over three lists. To keep rows aligned by index, an order with
    // one item still needs an entry in the second and third lists, for example an empty text.
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> warehouse_names;

    KORVANE_FIELDS(KV_ReadReturnGoods_Reply, error_text, add_dates, reasons, send_numbers,
                   customer_names, phones, shipper_bodies, item_bodies_1, item_bodies_2,
                   item_bodies_3, warehouse_names)
};

// Command 25, reissues.
struct KV_ReadReissue_Request {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    KORVANE_FIELDS(KV_ReadReissue_Request, user_id, start_date, end_date)
};

// Has the layout of KV_ReadReturnGoods_Reply up to the last list, which holds new send numbers
// here and warehouse names there. Both are text lists, so one reply decoded as the other would not
// fail.
struct KV_ReadReissue_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reasons;
    std::vector<mox::String_T> send_numbers;
    std::vector<mox::String_T> customer_names;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shipper_bodies;
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> new_send_numbers;

    KORVANE_FIELDS(KV_ReadReissue_Reply, error_text, add_dates, reasons, send_numbers,
                   customer_names, phones, shipper_bodies, item_bodies_1, item_bodies_2,
                   item_bodies_3, new_send_numbers)
};

// Command 26, record a return; extra_text_1 and extra_text_2 are stored as sent.
struct KV_HandleReturnGoods_Request {
    int32_t user_id = 0;
    mox::String_T reason;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;
    mox::String_T warehouse_name;
    // Part of the layout although no other message here has a counterpart, so both extra texts
    // must be sent, empty if there is nothing to store.
    mox::String_T extra_text_1;
    mox::String_T extra_text_2;

    KORVANE_FIELDS(KV_HandleReturnGoods_Request, user_id, reason, send_number, customer_name, phone,
                   shipper_body, item_body_1, item_body_2, item_body_3, warehouse_name,
                   extra_text_1, extra_text_2)
};

struct KV_HandleReturnGoods_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleReturnGoods_Reply, error_text)
};

// Command 27, record a reissue.
struct KV_HandleReissue_Request {
    int32_t user_id = 0;
    mox::String_T reason;
    // Named apart from the new number that the listing of command 25 returns in new_send_numbers:
    // this is the order being reissued.
    mox::String_T source_send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;
    mox::String_T address;

    KORVANE_FIELDS(KV_HandleReissue_Request, user_id, reason, source_send_number, customer_name,
                   phone, shipper_body, item_body_1, item_body_2, item_body_3, address)
};

struct KV_HandleReissue_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleReissue_Reply, error_text)
};

// Command 29, look up the order to reissue.
struct KV_CheckReissue_Request {
    int32_t user_id = 0;
    mox::String_T send_number;

    KORVANE_FIELDS(KV_CheckReissue_Request, user_id, send_number)
};

// Supplies the customer, phone, address and shipper fields that KV_HandleReissue_Request also has;
// the item texts are in the reply of command 32.
struct KV_CheckReissue_Reply {
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T address;
    mox::String_T shipper_body;
    mox::String_T order_type;

    KORVANE_FIELDS(KV_CheckReissue_Reply, error_text, send_number, customer_name, phone, address,
                   shipper_body, order_type)
};

// Command 31, look up the returned order.
struct KV_CheckReturnGoods_Request {
    int32_t user_id = 0;
    mox::String_T send_number;

    KORVANE_FIELDS(KV_CheckReturnGoods_Request, user_id, send_number)
};

struct KV_CheckReturnGoods_Reply {
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T customer_name;
    mox::String_T phone;
    mox::String_T address;
    mox::String_T shipper_body;
    mox::String_T order_type;
    // The one field that KV_CheckReissue_Reply lacks. It stands last, so the fields before it have
    // the same order in both replies.
    mox::String_T order_id;

    KORVANE_FIELDS(KV_CheckReturnGoods_Reply, error_text, send_number, customer_name, phone,
                   address, shipper_body, order_type, order_id)
};

// Command 32, the items of a reissue order.
struct KV_ReadReissueData_Request {
    int32_t user_id = 0;
    mox::String_T send_number;

    KORVANE_FIELDS(KV_ReadReissueData_Request, user_id, send_number)
};

struct KV_ReadReissueData_Reply {
    mox::String_T error_text;
    mox::String_T send_number;
    mox::String_T item_body_1;
    mox::String_T item_body_2;
    mox::String_T item_body_3;

    KORVANE_FIELDS(KV_ReadReissueData_Reply, error_text, send_number, item_body_1, item_body_2,
                   item_body_3)
};

// Command 34, print lock on one send number; the outcome is the error text.
struct KV_PrintLockCheck_Request {
    int32_t user_id = 0;
    // Stands before send_number and has the same type, so leaving it out would make the send
    // number be read as this text. With user_id, an empty text here and the send number "A1", the
    // fields take 4 + 4 + (4 + 2) = 14 bytes.
    mox::String_T unused;
    mox::String_T send_number;

    KORVANE_FIELDS(KV_PrintLockCheck_Request, user_id, unused, send_number)
};

struct KV_PrintLockCheck_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_PrintLockCheck_Reply, error_text)
};

// Command 35, a notice without reply: release the user's print lock.
struct KV_PrintFreeLock_Notice {
    int32_t user_id = 0;

    KORVANE_FIELDS(KV_PrintFreeLock_Notice, user_id)
};

// Command 42, print locks on a list of send numbers.
struct KV_BulkPrintLockCheck_Request {
    int32_t user_id = 0;
    std::vector<mox::String_T> send_numbers;

    KORVANE_FIELDS(KV_BulkPrintLockCheck_Request, user_id, send_numbers)
};

struct KV_BulkPrintLockCheck_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_BulkPrintLockCheck_Reply, error_text)
};

// Command 43, repairs.
using KV_SendRepair_Request = StockExpendListRequest<"KV_SendRepair_Request">;
using KV_SendRepair_Reply = StockExpendListReply<"KV_SendRepair_Reply">;

// Command 44, record a repair. The request is 12's on the wire, but its
// description is not read (a repair's is always "送修"), so the field lists
// differ and so do the messages.
struct KV_HandleSendRepair_Request {
    int32_t user_id = 0;
    mox::String_T item_body;
    int32_t number = 0;
    // Holds the place that description has in command 12. It must still be sent, or warehouse_name
    // would be read in its stead.
    mox::String_T unused;
    mox::String_T warehouse_name;

    KORVANE_FIELDS(KV_HandleSendRepair_Request, user_id, item_body, number, unused, warehouse_name)
};

using KV_HandleSendRepair_Reply = StockExpendRecordReply<"KV_HandleSendRepair_Reply">;

// Command 46, reprints.
struct KV_ReprintOrder_Request {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    KORVANE_FIELDS(KV_ReprintOrder_Request, user_id, start_date, end_date)
};

struct KV_ReprintOrder_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> add_dates;
    std::vector<mox::String_T> reprint_send_numbers;
    std::vector<mox::String_T> real_names;
    // Addresses come before phones here and in KV_HandleReprintOrder_Request, but after them in
    // the return and reissue lookups; the types are equal, so a mix-up would decode quietly.
    std::vector<mox::String_T> addresses;
    std::vector<mox::String_T> phones;
    std::vector<mox::String_T> shippers;
    std::vector<mox::String_T> item_bodies_1;
    std::vector<mox::String_T> item_bodies_2;
    std::vector<mox::String_T> item_bodies_3;
    std::vector<mox::String_T> send_numbers;

    KORVANE_FIELDS(KV_ReprintOrder_Reply, error_text, add_dates, reprint_send_numbers, real_names,
                   addresses, phones, shippers, item_bodies_1, item_bodies_2, item_bodies_3,
                   send_numbers)
};

// Command 47, record a reprint.
struct KV_HandleReprintOrder_Request {
    // The only request here without a user_id: its first bytes are the length of this text, so
    // code that expects a user id at the start of each request must not be applied to it.
    mox::String_T reprint_send_number;
    mox::String_T customer_name;
    mox::String_T address;
    mox::String_T phone;
    mox::String_T shipper_body;
    mox::String_T item_1;
    mox::String_T item_2;
    mox::String_T item_3;
    mox::String_T send_number;

    KORVANE_FIELDS(KV_HandleReprintOrder_Request, reprint_send_number, customer_name, address,
                   phone, shipper_body, item_1, item_2, item_3, send_number)
};

struct KV_HandleReprintOrder_Reply {
    mox::String_T error_text;

    KORVANE_FIELDS(KV_HandleReprintOrder_Reply, error_text)
};

// Command 48, stored snapshot rows.
struct KV_ReadRepertoryQuerySave_Request {
    int32_t user_id = 0;
    mox::String_T start_date;
    mox::String_T end_date;

    KORVANE_FIELDS(KV_ReadRepertoryQuerySave_Request, user_id, start_date, end_date)
};

struct KV_ReadRepertoryQuerySave_Reply {
    mox::String_T error_text;
    std::vector<mox::String_T> item_bodies;
    std::vector<mox::String_T> shanghai_stocks;
    std::vector<mox::String_T> suzhou_stocks;
    std::vector<mox::String_T> huzhou_stocks;
    std::vector<mox::String_T> total_stocks;
    // The lists before this one match command 15's reply in order and type; this one adds when
    // each row was saved.
    std::vector<mox::String_T> save_times;

    KORVANE_FIELDS(KV_ReadRepertoryQuerySave_Reply, error_text, item_bodies, shanghai_stocks,
                   suzhou_stocks, huzhou_stocks, total_stocks, save_times)
};

}  // namespace protocol
