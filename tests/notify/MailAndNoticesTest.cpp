// Commands 52 to 56 against a real database.

#include "RefTestDb.h"
#include "notify/MailAndNotices.h"

namespace {

using reftest::RefTestDb;

class Board : public ::testing::Test {
protected:
    void SetUp() override { REFTEST_REQUIRE_DB(t); }

    std::vector<int32_t> MailIds(const char* type, const char* toId, const char* first,
                                 const char* last, mox::String_T* errorOut = nullptr) {
        protocol::KV_MailReceive_Request r{type, toId, first, last};
        protocol::KV_MailReceive_Reply reply;
        mox::String_T errorText = "0";
        notify::ReadMailByType(t.ctx(), r, reply, errorText);
        if (errorOut)
            *errorOut = errorText;
        std::vector<int32_t> ids;
        for (const protocol::CLetter& l : reply.letters) ids.push_back(l.id);
        return ids;
    }
    static std::vector<std::pair<int32_t, bool>> Notices(
        const protocol::KV_SendGoodsMsg_Reply& reply) {
        std::vector<std::pair<int32_t, bool>> out;
        for (const protocol::CSendGoodsMsg& m : reply.messages) out.emplace_back(m.id, m.is_open);
        return out;
    }
    protocol::KV_SendGoodsMsg_Reply Post(bool open, const char* context, mox::String_T& errorText) {
        protocol::KV_SendGoodsMsgInsert_Request r;
        r.message.is_open = open;
        r.message.context = context;
        r.message.type = "OTHER";  // ignored, like the title and the id
        r.message.title = "ignored";
        protocol::KV_SendGoodsMsg_Reply reply;
        errorText = "0";
        notify::SendGoodsMsgInsert(t.ctx(), r, reply, errorText);
        return reply;
    }

    RefTestDb t;
};

TEST_F(Board, MailBoundsAreStrictAndToIdIsOptional) {
    // The rows sit on and beside the bounds. Mail 1 at 00:00:00 of the first day and mail 4 at
    // 23:59:59 of the last day lie on a bound and are left out, while mails 2 and 3 are one second
    // inside. Mail 5 is within the days but already open, and mail 6 has another type.
    t.sql(R"(
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (1, 9, 0, 'A', 'u1', 'u2', 't', 'c', '2026-03-01 00:00:00');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (2, 9, 0, 'A', 'u1', 'u2', 't', 'c', '2026-03-01 00:00:01');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (3, 9, 0, 'A', 'u1', 'u3', 't', 'c', '2026-03-02 23:59:58');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (4, 9, 0, 'A', 'u1', 'u2', 't', 'c', '2026-03-02 23:59:59');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (5, 9, 1, 'A', 'u1', 'u2', 't', 'c', '2026-03-02 10:00:00');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, FromID, ToID, Title, Context, Time)
          VALUES (6, 9, 0, 'B', 'u1', 'u2', 't', 'c', '2026-03-02 10:00:00');
    )");
    EXPECT_EQ(std::vector<int32_t>({3, 2}), MailIds("A", "", "2026-03-01", "2026-03-02"));
    // Naming the receiver drops mail 3, which goes to u3; the empty id in the line before matched
    // both receivers.
    EXPECT_EQ(std::vector<int32_t>({2}), MailIds("A", "u2", "2026-03-01", "2026-03-02"));
    // Days in reverse order leave no time between the bounds, so the list is empty.
    EXPECT_EQ(std::vector<int32_t>({}), MailIds("A", "", "2026-03-02", "2026-03-01"));
    EXPECT_EQ(std::vector<int32_t>({6}), MailIds("B", "", "2026-03-01", "2026-03-02"));
}

// The day texts are dates in any form the client sends; the bounds stay
// strict and a day sent with a time of day still means that whole day.
TEST_F(Board, MailDaysInEveryFormSelectTheSameMail) {
    // Mail 4 carries the last second of 12-05 and mail 5 the first second of 12-06. For the days
    // 12-05 to 12-06 both are inside, giving 5, 4, 3. For 12-06 alone mail 5 lies on the lower
    // bound, so nothing is found.
    t.sql(R"(
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, ToID, Time) VALUES (1, 9, 0, 'A', 'u', '2026-12-01 00:00:00');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, ToID, Time) VALUES (2, 9, 0, 'A', 'u', '2026-12-01 00:00:01');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, ToID, Time) VALUES (3, 9, 0, 'A', 'u', '2026-12-05 12:00:00');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, ToID, Time) VALUES (4, 9, 0, 'A', 'u', '2026-12-05 23:59:59');
        INSERT INTO user_mail_tab (ID, ServerId, IsOpen, Type, ToID, Time) VALUES (5, 9, 0, 'A', 'u', '2026-12-06 00:00:00');
    )");
    struct Case {
        const char* first;
        const char* last;
        std::vector<int32_t> ids;  // newest first
    } cases[] = {
        {"2026-12-01", "2026-12-05", {3, 2}},
        {"2026/12/1", "2026/12/5", {3, 2}},
        {"2026-12-1", "2026-12-5", {3, 2}},
        {"2026/12/01 10:00", "2026-12-05 00:00:00", {3, 2}},
        {" 2026-12-01", "2026-12-05T08:00 ", {3, 2}},
        {"2026/12/5", "2026/12/6", {5, 4, 3}},
        {"2026-12-6", "2026-12-6", {}},
    };
    for (const Case& c : cases) {
        mox::String_T errorText;
        EXPECT_EQ(c.ids, MailIds("A", "", c.first, c.last, &errorText))
            << c.first << " .. " << c.last;
        EXPECT_EQ("0", errorText);
    }
    // Each case has a single bad day, so the message must name that one. It repeats the refused
    // text unchanged between the brackets, which leaves them empty for an empty day. A day outside
    // the month is refused, and so is a stray character after a complete time.
    struct Bad {
        const char* first;
        const char* last;
        const char* text;
    } bad[] = {
        {"", "2026-12-05", "日期格式错误[]"},
        {"2026-12-01", "", "日期格式错误[]"},
        {"2026/12/32", "2026-12-05", "日期格式错误[2026/12/32]"},
        {"2026-12-01", "2026-12-05 23:59:59x", "日期格式错误[2026-12-05 23:59:59x]"},
        {"2026-12-01' OR '1'='1", "2026-12-05", "日期格式错误[2026-12-01' OR '1'='1]"},
    };
    for (const Bad& b : bad) {
        mox::String_T errorText;
        EXPECT_TRUE(MailIds("A", "", b.first, b.last, &errorText).empty()) << b.first;
        EXPECT_EQ(b.text, errorText);
    }
}

// A posted mail is stored with its time in the canonical form, so the
// listing finds it on every database; a time that is not a date stores
// nothing.
TEST_F(Board, PostedMailTimeIsStoredCanonical) {
    struct Case {
        const char* time;
        const char* errorText;
        const char* stored;  // nullptr: nothing stored
        std::size_t listed;  // by the day 2026/12/5, whose start is excluded
    } cases[] = {
        {"2026/12/5 12:00:00", "0", "2026-12-05 12:00:00", 1},
        {"2026-12-5 9:05", "0", "2026-12-05 09:05:00", 1},
        {"2026/12/05", "0", "2026-12-05 00:00:00", 0},
        {"2026-12-05 24:00:00", "日期格式错误[2026-12-05 24:00:00]", nullptr, 0},
        {"", "日期格式错误[]", nullptr, 0},
        {"soon", "日期格式错误[soon]", nullptr, 0},
    };
    for (const Case& c : cases) {
        t.sql("DELETE FROM user_mail_tab");
        protocol::KV_MailSend_Request send;
        send.letter = protocol::CLetter{"", 0, 1, false, "A", "u1", "u2", "标题", "内容", c.time};
        protocol::KV_MailSend_Reply sent;
        mox::String_T errorText = "0";
        notify::WriteMail(t.ctx(), send, sent, errorText);
        EXPECT_EQ(c.errorText, errorText) << c.time;
        auto rows = t.select("SELECT Time FROM user_mail_tab", {"Time"});
        if (!c.stored) {
            EXPECT_TRUE(rows.empty()) << c.time;
            continue;
        }
        EXPECT_EQ((std::vector<std::vector<std::string>>{{c.stored}}), rows) << c.time;
        EXPECT_EQ(c.listed, MailIds("A", "u2", "2026/12/5", "2026/12/5").size()) << c.time;
    }
}

TEST_F(Board, PostedMailIsReadBack) {
    protocol::KV_MailSend_Request send;
    send.letter = protocol::CLetter{"x",  99,   7,      false,  "A",
                                    "u1", "u2", "标题", "内容", "2026-03-01 12:00:00"};
    protocol::KV_MailSend_Reply sent;
    mox::String_T errorText = "0";
    notify::WriteMail(t.ctx(), send, sent, errorText);
    EXPECT_EQ("0", errorText);
    protocol::KV_MailReceive_Request r{"A", "u2", "2026-03-01", "2026-03-01"};
    protocol::KV_MailReceive_Reply reply;
    notify::ReadMailByType(t.ctx(), r, reply, errorText);
    ASSERT_EQ(1u, reply.letters.size());
    const protocol::CLetter& l = reply.letters[0];
    EXPECT_NE(99, l.id);  // assigned by the database
    EXPECT_EQ(7, l.server_id);
    EXPECT_FALSE(l.is_open);
    EXPECT_EQ("内容", l.context);
    EXPECT_EQ("2026-03-01 12:00:00", l.time);
    EXPECT_EQ("", l.unused);
}

TEST_F(Board, PostingANoticeClosesTheOthers) {
    mox::String_T errorText;
    Post(true, "第一", errorText);
    protocol::KV_SendGoodsMsg_Reply reply = Post(true, "第二", errorText);
    EXPECT_EQ("0", errorText);
    // Both within one second: the one inserted last is the newest.
    ASSERT_EQ(2u, reply.messages.size());
    EXPECT_EQ("第二", reply.messages[0].context);
    EXPECT_TRUE(reply.messages[0].is_open);
    EXPECT_FALSE(reply.messages[1].is_open);
    EXPECT_EQ("SENDGOODS", reply.messages[0].type);
    EXPECT_EQ("发货通知", reply.messages[0].title);
    EXPECT_FALSE(reply.messages[0].create_time.empty());

    protocol::KV_SendGoodsMsg_Reply updated;
    notify::SendGoodsMsgUpdate(t.ctx(), protocol::KV_SendGoodsMsgUpdate_Request{false}, updated,
                               errorText);
    EXPECT_EQ("0", errorText);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{reply.messages[0].id, false},
                                                     {reply.messages[1].id, false}}),
              Notices(updated));
    protocol::KV_SendGoodsMsg_Reply reopened;
    notify::SendGoodsMsgUpdate(t.ctx(), protocol::KV_SendGoodsMsgUpdate_Request{true}, reopened,
                               errorText);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{reply.messages[0].id, true},
                                                     {reply.messages[1].id, false}}),
              Notices(reopened));
}

TEST_F(Board, ListingCarriesTheThirtyNewest) {
    std::string sql;
    for (int i = 1; i <= 35; ++i) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "INSERT INTO MSG_SENDGOODS (IsOpen, Type, Title, Context, CreateTime) "
                      "VALUES (0, 'SENDGOODS', '发货通知', 'n%d', '2026-03-%02d 08:00:00');",
                      i, (i % 28) + 1);
        sql += line;
    }
    t.sql(sql);
    protocol::KV_SendGoodsMsg_Reply reply;
    mox::String_T errorText = "0";
    notify::SendGoodsMsgRequest(t.ctx(), reply, errorText);
    EXPECT_EQ("0", errorText);
    ASSERT_EQ(30u, reply.messages.size());
    // Days 2 to 8 carry two notices each; the five oldest (n28 on day 1, n1
    // and n29 on day 2, n2 and n30 on day 3) are left out, and within a day
    // the notice inserted later comes first.
    EXPECT_EQ("n27", reply.messages[0].context);  // day 28
    EXPECT_EQ("n31", reply.messages[28].context);
    EXPECT_EQ("n3", reply.messages[29].context);
    for (std::size_t i = 1; i < reply.messages.size(); ++i)
        EXPECT_GE(reply.messages[i - 1].create_time, reply.messages[i].create_time);
}

TEST_F(Board, DatabaseDownAnswersWithTheFailure) {
    t.breakDatabase();
    mox::String_T errorText;
    protocol::KV_SendGoodsMsg_Reply reply = Post(true, "x", errorText);
    EXPECT_EQ("数据库连接失败", errorText);
    EXPECT_TRUE(reply.messages.empty());
    EXPECT_TRUE(MailIds("A", "", "2026-03-01", "2026-03-02", &errorText).empty());
    EXPECT_EQ("数据库连接失败", errorText);
}

}  // namespace
