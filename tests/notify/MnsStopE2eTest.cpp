// A stop of the real server while a shipment text is in flight to a message
// service that takes the request and never answers.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>

#include "FakeMns.h"
#include "ServerFixture.h"
#include "SessionCalls.h"

namespace {

using korvane::test::Call;
using korvane::test::FakeMns;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

constexpr const char* kSendNumber = "2026-03-05-001";

ServerOptions WaitingOrder(const FakeMns& mns) {
    ServerOptions options;
    options.seedSql = korvane::test::SeedUsersSql();
    for (const char* sql : {
             "INSERT INTO backend_Fennick_Shipper (shipper, shipper_body, Able) "
             "VALUES ('haixin', '海信', 1)",
             "INSERT INTO user_malls_itemlist_tab (item_name, item_body) VALUES ('I-CUP', '杯子')",
             "INSERT INTO user_malls_tradelist_tab (trade_name, trade_body, item_1) "
             "VALUES ('M-CUP', '杯子单品', 'I-CUP')",
             "INSERT INTO backend_Fennick_Logistics (SendNumber, OrderId, Type, State, shipper, "
             "RealName, Phone, Address, item_name_1, price, Num, CreateDate) VALUES "
             "('2026-03-05-001', 'O1', 'M-CUP', 0, 'haixin', '王五', '13900000000', '东吴路1号', "
             "'I-CUP', '5990', '1', '2026-03-05 10:00:00')",
         })
        options.seedSql.push_back(sql);
    // The transfer's own time-outs would keep a stop waiting for 1000 s.
    options.extraIni = "[Sms]\nMnsEndpoint=" + mns.endpoint() +
                       "\nMnsAccessKeyId=LTAI0123456789ab\n"
                       "MnsAccessKeySecret=0123456789abcdefghijABCDEFGHIJ\nSignName=科瓦纳\n"
                       "MnsMessageNamespace=http://mns.example/doc/v1/\n"
                       "ConnectTimeoutSeconds=1000\nTimeoutSeconds=1000\n";
    return options;
}

TEST(MnsStopE2e, SigtermEndsTheServerWithinSecondsWhileATextIsInFlight) {
    FakeMns mns;
    mns.hold();  // never answers while the server lives
    ServerFixture server(WaitingOrder(mns));
    ASSERT_TRUE(server.started()) << server.startError();
    cli::ClientSession admin = korvane::test::LoggedIn(server, korvane::test::kAdmin);
    const json shipped = Call(admin, 19,
                              {{"state", 2},
                               {"shipper_body", "海信"},
                               {"order_id", "O1"},
                               {"express_company", "顺丰"},
                               {"express_number", "SF1"},
                               {"warehouse_name", korvane::test::kWarehouse1},
                               {"send_number", kSendNumber},
                               {"consignee_name", "王五"},
                               {"phone", "13900000000"},
                               {"address", "东吴路1号"}});
    ASSERT_EQ(1, shipped["shipped"]) << shipped.dump();
    ASSERT_TRUE(mns.waitFor(1));  // in flight, and it stays so

    const pid_t pid = server.pid();
    auto stopped = std::async(std::launch::async, [&] { return server.stop(); });
    // The grace of 5 s and a second of libcurl's progress calls; far below
    // the transfer's time-out of 1000 s and systemd's stop time-out.
    if (stopped.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ::kill(pid, SIGKILL);
        FAIL() << "the server did not stop";
    }
    EXPECT_EQ(0, stopped.get());
    const std::string out = server.output();
    EXPECT_NE(std::string::npos, out.find("短信发送停止：1 条短信未发送")) << out;
    EXPECT_EQ(std::string::npos, out.find("respond code = 201"));
}

}  // namespace
