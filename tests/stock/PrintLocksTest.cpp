// Commands 34 and 42 against a real database, on the history of StockTestDb:
// user 1 works in warehouse 1, where every order of the history is in stock,
// user 2 in warehouse 1 too, user 3 in warehouse 3, where I-CUP is out.

#include <utility>

#include "StockTestDb.h"
#include "stock/PrintLocks.h"

namespace {

using stocktest::StockTestDb;

// The answer when the order is locked already, even if the user asking is the one who holds it.
constexpr const char* kHeld = "该条数据正在被他人打印！！！";
constexpr const char* kOutOfStock = "库存不足,请联系管理员补足库存";

class PrintLocks : public ::testing::Test {
protected:
    void SetUp() override {
        REFTEST_REQUIRE_DB(t);
        t.LoadHistory();
        t.login(1, 1, 1);
        t.login(2, 3, 1);
        t.login(3, 1, 3);
    }
    mox::String_T Lock(int32_t uid, const char* sendNumber) {
        protocol::KV_PrintLockCheck_Reply reply;
        mox::String_T errorText;  // preset empty for 34
        stock::PrintLockCheck(t.ctx(), protocol::KV_PrintLockCheck_Request{uid, "x", sendNumber},
                              reply, errorText);
        return errorText;
    }
    mox::String_T Bulk(int32_t uid, std::vector<mox::String_T> sendNumbers) {
        protocol::KV_BulkPrintLockCheck_Reply reply;
        mox::String_T errorText = "0";
        stock::BulkPrintLockCheck(
            t.ctx(), protocol::KV_BulkPrintLockCheck_Request{uid, std::move(sendNumbers)}, reply,
            errorText);
        return errorText;
    }
    mox::String_T Held(int32_t uid) {
        mox::String_T lock;
        t.users.WithLock([&](std::list<core::LoggedInUser>& users) {
            for (const auto& u : users)
                if (u.uid == uid)
                    lock = u.printLock;
        });
        return lock;
    }
    StockTestDb t;
};

TEST_F(PrintLocks, OneUserAtATimeUntilReleased) {
    reftest::LogLines log;
    EXPECT_EQ("", Lock(1, stocktest::kInStock));
    EXPECT_TRUE(log.contains("发货号：2021-03-11-001 被uid为 1 的用户锁定"));
    EXPECT_EQ(kHeld, Lock(2, stocktest::kInStock));
    EXPECT_TRUE(log.contains("数据已被锁定！"));
    EXPECT_EQ(kHeld, Lock(1, stocktest::kInStock));  // the holder itself too

    // What notice 35 and shipping run, and the logout of a lost connection.
    struct Release {
        const char* how;
        std::function<void(StockTestDb&)> run;
    } releases[] = {
        {"notice", [](StockTestDb& db) { db.users.ReleasePrintLock(1, reftest::kConnection); }},
        {"shipping", [](StockTestDb& db) { db.users.ReleasePrintLock(1); }},
        {"logout", [](StockTestDb& db) { db.users.LogoutConnection(reftest::kConnection); }},
    };
    for (const Release& r : releases) {
        // Logging out clears what the earlier steps left, such as the lock that user 1 took above.
        // Without this the ASSERT below would be refused.
        t.users.LogoutConnection(reftest::kConnection);
        t.login(1, 1, 1);
        t.login(2, 3, 1);
        ASSERT_EQ("", Lock(1, stocktest::kInStock)) << r.how;
        r.run(t);
        // The logout removed user 2 as well, who shares the connection, and a user who is not
        // logged in cannot hold a lock.
        if (std::string(r.how) == "logout")
            t.login(2, 3, 1);
        EXPECT_EQ("", Lock(2, stocktest::kInStock)) << r.how;
        // The empty answer alone proves little, since a user who is not logged in gets it too.
        // Held shows that the lock was really taken.
        EXPECT_EQ(stocktest::kInStock, Held(2)) << r.how;
    }
}

TEST_F(PrintLocks, OutOfStockIsRefusedAndNothingLocked) {
    reftest::LogLines log;
    EXPECT_EQ(kOutOfStock, Lock(3, stocktest::kInStock));
    EXPECT_TRUE(log.contains("发货号：2021-03-11-001 无法被uid为 3 的用户锁定，因为库存不足"));
    EXPECT_EQ("", Held(3));
    // An order number that does not exist gets the same answer as missing stock.
    EXPECT_EQ(kOutOfStock, Lock(1, stocktest::kNoSuchOrder));
}

TEST_F(PrintLocks, ANewLockReplacesTheOldOneSilently) {
    ASSERT_EQ("", Lock(1, stocktest::kInStock));
    reftest::LogLines log;
    ASSERT_EQ("", Lock(1, stocktest::kBagOnly));
    EXPECT_EQ(stocktest::kBagOnly, Held(1));
    EXPECT_FALSE(log.contains("释放"));
    // The first order became free when user 1 locked another one, so user 2 can take it.
    EXPECT_EQ("", Lock(2, stocktest::kInStock));
}

// User 9 is logged in over another connection and user 42 not at all. Neither is told so: the
// error text keeps its preset value, "" or "0", and nothing is locked or logged.
TEST_F(PrintLocks, UserOfAnotherConnectionOrNotLoggedInLocksNothing) {
    t.users.AddLoggedInUser(9, 3, 1, reftest::kConnection + 1);
    reftest::LogLines log;
    EXPECT_EQ("", Lock(9, stocktest::kInStock));
    EXPECT_EQ("", Lock(42, stocktest::kInStock));
    EXPECT_EQ("", Held(9));
    EXPECT_FALSE(log.contains("锁定"));
    EXPECT_EQ("0", Bulk(9, {stocktest::kInStock}));
    EXPECT_EQ("", Held(9));
}

// Each lock of a list replaces the one before, so after success the user holds just the last
// number. A refusal ends the list but undoes nothing: the number locked before it stays held. A
// number given twice is refused the second time, because its holder is refused too.
TEST_F(PrintLocks, BulkLocksInOrderAndStopsAtTheFirstRefusal) {
    struct Case {
        const char* name;
        int32_t uid;
        std::vector<mox::String_T> sendNumbers;
        const char* errorText;
        const char* held;  // by uid afterwards
        int locked;        // lock lines
    } cases[] = {
        {"all in stock",
         1,
         {stocktest::kInStock, stocktest::kBagOnly, stocktest::kReissue},
         "0",
         stocktest::kReissue,
         3},
        {"second out of stock",
         1,
         {stocktest::kBagOnly, stocktest::kVirtual, stocktest::kInStock},
         kOutOfStock,
         stocktest::kBagOnly,
         1},
        {"same number twice",
         1,
         {stocktest::kBagOnly, stocktest::kBagOnly, stocktest::kInStock},
         kHeld,
         stocktest::kBagOnly,
         1},
        {"empty list", 1, {}, "0", "", 0},
    };
    for (const Case& c : cases) {
        // Releases what the previous case left. The second case ends holding kBagOnly, with which
        // the third begins, and it would be refused at once.
        t.users.ReleasePrintLock(c.uid);
        reftest::LogLines log;
        EXPECT_EQ(c.errorText, Bulk(c.uid, c.sendNumbers)) << c.name;
        EXPECT_EQ(c.held, Held(c.uid)) << c.name;
        int lines = 0;
        // The line of a refusal for stock also contains 的用户锁定, so lines with 无法 are left out of
        // the count.
        for (const auto& [level, text] : log.lines)
            lines += text.find("的用户锁定") != std::string::npos &&
                     text.find("无法") == std::string::npos;
        EXPECT_EQ(c.locked, lines) << c.name;
        if (c.errorText == kOutOfStock) {
            EXPECT_FALSE(log.contains(stocktest::kInStock)) << c.name;  // not examined
        }
    }
}

TEST_F(PrintLocks, BulkStopsAtANumberHeldByAnother) {
    ASSERT_EQ("", Lock(2, stocktest::kBagOnly));
    EXPECT_EQ(kHeld, Bulk(1, {stocktest::kInStock, stocktest::kBagOnly, stocktest::kReissue}));
    // The first number was locked before the refusal and stays locked. The last one was not
    // reached, or user 1 would hold it instead.
    EXPECT_EQ(stocktest::kInStock, Held(1));
}

}  // namespace
