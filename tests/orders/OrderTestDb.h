#pragma once
// The order table of the handler tests: the database of RefTestDb with a few
// items, set meals, shippers, warehouses and HaiXin mappings, order rows
// written by the test, and a sender that keeps the shipment texts it is
// handed instead of sending them.

#include <optional>
#include <string>
#include <vector>

#include "RefTestDb.h"
#include "orders/OrderHandlers.h"

namespace ordertest {

using Rows = std::vector<std::vector<std::string>>;

class RecordingTexts : public orders::ShipmentTextSender {
public:
    mox::String_T SignName() const override { return "科瓦纳"; }
    void Send(core::ShipmentText text) override { sent.push_back(std::move(text)); }
    std::vector<core::ShipmentText> sent;
};

// One row of backend_Fennick_Logistics; a null pointer is a NULL cell.
struct Order {
    const char* sendNumber = "2026-03-05-000";
    const char* orderId = "O1";
    int state = 1;
    const char* shipper = "haixin";
    const char* type = "M-SET";
    const char* phone = "13800000000";
    const char* createDate = "2026-03-05 10:00:00";
    const char* printTime = nullptr;
    const char* userAccount = nullptr;
    const char* realName = "张三";
    const char* expressNum = nullptr;
    const char* expressCompany = nullptr;
    int repertoryId = -1;  // negative: NULL
    const char* item1 = "I-CUP";
    const char* item2 = "I-LID";
    const char* item3 = nullptr;
};

class OrderTestDb : public reftest::RefTestDb {
public:
    OrderTestDb();
    void add(const Order& order);
    // Send number, OrderId and State of every row, in id order.
    Rows orders();
    Rows orders(const std::vector<std::string>& columns);
    RecordingTexts texts;
    // Built as the host builds them, with the test's locks and texts and
    // transactions of 1000 orders, the setting's default.
    orders::Handlers handlers{{1000}, locks, &texts};
};

// Today's send-number prefix, "YYYY-MM-DD".
std::string Today();

}  // namespace ordertest
