// The texts of order statements whose state codes come from core::State, as
// the log shows them: the updates word for word as they were when the codes
// were written into them by hand, the listings with the columns they read.

#include <gtest/gtest.h>

#include <string>

#include "orders/OrderStatements.h"

namespace {

namespace statements = orders::statements;

TEST(OrderStatements, StateCodesAreWrittenInAsTheLogShowsThem) {
    struct Case {
        const core::Statement& statement;
        const char* tag;
        const char* text;
    };
    const Case cases[] = {
        {statements::kShip, "\t [Handle 1 to 2] %s",
         "UPDATE backend_Fennick_Logistics SET State = ?, ExpressCompany = ?, ExpressNum = ?, "
         "RepertoryID = ?, RealName = ?, Phone = ?, Address = ?, FinallyPrintTime = CASE WHEN "
         "State = 2 AND FinallyPrintTime IS NOT NULL THEN FinallyPrintTime ELSE ? END WHERE "
         "shipper = ? AND SendNumber = ?"},
        {statements::kHandOver, "\t [HandleState 1 To 30] %s",
         "UPDATE backend_Fennick_Logistics SET State = 30, ExpressCompany = ?, ExpressNum = ? "
         "WHERE SendNumber = ? AND State = 1"},
        {statements::kErpShipped, "\t [Handle_ImportErpSend] %s",
         "UPDATE backend_Fennick_Logistics SET State = 2, FinallyPrintTime = CASE WHEN State = 2 "
         "AND FinallyPrintTime IS NOT NULL THEN FinallyPrintTime ELSE ? END, ExpressCompany = ?, "
         "ExpressNum = ?, RepertoryID = ? WHERE OrderId = ?"},
        {statements::kShippedOrder, "\t [Check_SentData] %s",
         "SELECT ExpressNum, ExpressCompany FROM backend_Fennick_Logistics WHERE OrderId = ? AND "
         "State IN (2, 30)"},
        {statements::kDroppedOrders, "\t [Read_DropGoods] %s",
         "SELECT SendNumber, Type, RealName, Phone, Address, shipper, OrderId FROM "
         "backend_Fennick_Logistics WHERE State = 40"},
        {statements::kWaitingAfterUpdate, "\t [Handle_UpdateWaitforSendOrder] %s",
         "SELECT SendNumber, Type, RealName, Phone, Address, shipper, OrderId, State, "
         "ExpressCompany, ExpressNum, item_name_1, item_name_2, item_name_3, province, city, "
         "county, price, Num, CreateDate, UserAccount FROM backend_Fennick_Logistics WHERE State "
         "in (  1 )   ORDER BY SendNumber  desc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.tag), c.statement.tagFormat);
        EXPECT_EQ(std::string(c.text), c.statement.sql) << c.tag;
    }
}

}  // namespace
