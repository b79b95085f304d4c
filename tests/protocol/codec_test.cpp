// Byte-exact encodings, hostile list counts and the JSON form's errors.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "protocol/CommandMessages.h"

namespace {

// Takes ints so that values such as 0xFF can be listed without a cast; each is narrowed to one
// byte.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(WireGolden, LoginRequestIsThreeCountedTexts) {
    protocol::KV_Login_Requst login;
    login.account = "张a";  // 3 + 1 bytes of UTF-8
    login.password = "";
    login.client_time = "2017-06-05 10:00:00";
    std::string expected = bytes({4, 0, 0, 0, 0xE5, 0xBC, 0xA0, 'a', 0, 0, 0, 0, 19, 0, 0, 0});
    expected += "2017-06-05 10:00:00";
    EXPECT_EQ(Encode(login), expected);
}

TEST(WireGolden, IntegersFloatsAndBoolsAreLittleEndian) {
    protocol::KV_HandleStock_Request stock;
    stock.user_id = -2;
    stock.item_body = "x";
    stock.cost = 1.5f;  // 0x3FC00000
    stock.number = 0x01020304;
    stock.source = "";
    stock.warehouse_name = "";
    EXPECT_EQ(Encode(stock), bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'x', 0, 0, 0xC0, 0x3F,
                                    4,    3,    2,    1,    0, 0, 0, 0, 0,   0, 0, 0}));

    protocol::KV_SendGoodsMsgUpdate_Request open;
    open.is_open = true;
    EXPECT_EQ(Encode(open), bytes({1}));
    // Any non-zero byte reads as true.
    protocol::KV_SendGoodsMsgUpdate_Request decoded;
    EXPECT_TRUE(Decode(bytes({0x7F}), decoded));
    EXPECT_TRUE(decoded.is_open);
}

TEST(WireGolden, TextsOfEveryShortLengthAreCopiedExactly) {
    // Short texts take a copy path of their own; every length around its
    // boundaries must land byte for byte.
    for (std::size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        protocol::KV_CheckVersion_Request request;
        for (std::size_t i = 0; i < n; ++i)
            request.client_version.push_back(static_cast<char>('A' + i));
        std::string expected = bytes({static_cast<int>(n), 0, 0, 0});
        expected += request.client_version;
        EXPECT_EQ(Encode(request), expected);
    }
}

TEST(WireGolden, PageTextKeepsItsBytes) {
    protocol::KV_AspNetPrint_Request page;
    page.page_text = protocol::wire::ByteText(std::string("a\0\xff\n", 4));
    const std::string encoded = Encode(page);
    EXPECT_EQ(encoded, bytes({4, 0, 0, 0, 'a', 0, 0xFF, '\n'}));
    protocol::KV_AspNetPrint_Request decoded;
    ASSERT_TRUE(Decode(encoded, decoded));
    EXPECT_EQ(decoded.page_text, page.page_text);
}

TEST(WireGolden, ListOfRecordsIsCountThenFieldsInOrder) {
    protocol::KV_MailReceive_Reply reply;
    protocol::CLetter letter;
    letter.id = 7;
    letter.is_open = true;
    letter.title = "t";
    reply.letters.push_back(letter);
    reply.error_text = "0";
    EXPECT_EQ(Encode(reply), bytes({1, 0, 0, 0,                            // one letter
                                    0, 0, 0, 0,                            // unused
                                    7, 0, 0, 0, 0,   0, 0, 0, 1,           // id, server_id, is_open
                                    0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0,  // type, from_id, to_id
                                    1, 0, 0, 0, 't',                       // title
                                    0, 0, 0, 0, 0,   0, 0, 0,              // context, time
                                    1, 0, 0, 0, '0'}));                    // error_text
}

TEST(WireDecode, ListCountBeyondTheInputIsRefusedWithoutAllocating) {
    // Counts that would need gigabytes if believed; each must fail at once and
    // leave the list and every later field untouched.
    for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x01000000u}) {
        SCOPED_TRACE(count);
        std::string input;
        protocol::wire::PutU32(input, static_cast<uint32_t>(count));
        input += std::string(1000, '\0');
        protocol::KV_GoodsTable_Reply rows;  // error_text, then a list of 25-text records
        std::string withError;
        protocol::wire::PutText(withError, "e");
        withError += input;
        EXPECT_FALSE(Decode(withError, rows));
        EXPECT_EQ(rows.error_text, "e");
        EXPECT_TRUE(rows.rows.empty());

        protocol::KV_CheckSentOrder_Request ids;
        ids.order_ids = {"kept"};
        EXPECT_FALSE(Decode(input, ids));
        EXPECT_EQ(ids.order_ids, std::vector<mox::String_T>{"kept"});
    }
}

TEST(WireDecode, ListThatFitsItsMinimumButNotItsElementsKeepsWholeElements) {
    protocol::KV_CheckSentOrder_Request ids;
    ids.order_ids = {"first", "second", "third"};
    std::string encoded = Encode(ids);
    encoded.resize(encoded.size() - 2);  // cut into the third text
    protocol::KV_CheckSentOrder_Request decoded;
    EXPECT_FALSE(Decode(encoded, decoded));
    EXPECT_EQ(decoded.order_ids, (std::vector<mox::String_T>{"first", "second"}));
}

TEST(WireDecode, TextLongerThanTheInputFailsAndLaterFieldsKeepDefaults) {
    std::string input;
    protocol::wire::PutI32(input, 9);         // user_id
    protocol::wire::PutU32(input, 1u << 31);  // item_body claims 2 GiB
    input += "abc";
    protocol::KV_HandleStock_Request stock;
    EXPECT_FALSE(Decode(input, stock));
    EXPECT_EQ(stock.user_id, 9);
    EXPECT_EQ(stock.item_body, "");
    EXPECT_EQ(stock.number, 0);
}

TEST(WireDecode, TrailingBytesAreIgnored) {
    protocol::KV_PrintFreeLock_Notice notice;
    notice.user_id = 12;
    protocol::KV_PrintFreeLock_Notice decoded;
    EXPECT_TRUE(Decode(Encode(notice) + "extra", decoded));
    EXPECT_EQ(decoded.user_id, 12);
}

TEST(WireJson, MissingFieldsKeepDefaultsAndValuesAreTyped) {
    protocol::KV_ImportTaobaoOrder_Request request;
    FromJson(
        nlohmann::ordered_json::parse(R"({"mode": 1, "order_ids": ["a", "b"], "amounts": [3]})"),
        request);
    EXPECT_EQ(request.user_id, 0);
    EXPECT_EQ(request.mode, 1);
    EXPECT_EQ(request.order_ids, (std::vector<mox::String_T>{"a", "b"}));
    EXPECT_EQ(request.amounts, std::vector<int32_t>{3});
    EXPECT_TRUE(request.trade_bodies.empty());

    protocol::KV_MailSend_Request mail;
    FromJson(nlohmann::ordered_json::parse(R"({"letter": {"is_open": true, "title": "标题"}})"),
             mail);
    EXPECT_TRUE(mail.letter.is_open);
    EXPECT_EQ(mail.letter.title, "标题");

    protocol::CCmdServerFadeNotify fade;
    fade.server_id[0] = 0xAB;
    fade.server_id[15] = 0x01;
    EXPECT_EQ(ToJson(fade)["server_id"], "ab000000000000000000000000000001");
    protocol::CCmdServerFadeNotify back;
    FromJson(ToJson(fade), back);
    EXPECT_EQ(back.server_id, fade.server_id);
}

TEST(WireJson, BadValuesNameTheirField) {
    struct Case {
        const char* json;
        const char* field;
    };
    const Case cases[] = {
        {R"({"user_id": "3"})", "user_id"},         {R"({"user_id": 2147483648})", "user_id"},
        {R"({"user_id": -2147483649})", "user_id"}, {R"({"user_id": 1.5})", "user_id"},
        {R"({"send_number": 5})", "send_number"},   {R"({"unused": null})", "unused"},
        {R"({"user_idd": 1})", "user_idd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        protocol::KV_PrintLockCheck_Request request;
        try {
            FromJson(nlohmann::ordered_json::parse(c.json), request);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }

    protocol::KV_BaseInformation_Reply reply;
    try {
        FromJson(nlohmann::ordered_json::parse(R"({"items": [{"price": 1}, {"price": "x"}]})"),
                 reply);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("items[1].price"), std::string::npos) << e.what();
    }
    EXPECT_THROW(FromJson(nlohmann::ordered_json::parse("[1]"), reply), std::invalid_argument);
}

}  // namespace

TEST(Utf8Check, StrictFormsOnly) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII with a zero byte", std::string("a\0b", 3), true},
        {"Chinese", "请求中有无效的文本", true},
        {"four bytes", "\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"lone continuation", "\x80", false},
        {"cut short", "\xe4\xb8", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"0xff", "ab\xff", false},
        {"bad third byte", "\xe4\xb8\x41", false},
    };
    for (const Case& c : cases) EXPECT_EQ(protocol::wire::IsValidUtf8(c.text), c.valid) << c.what;
}

// A zero byte is valid UTF-8 but no request text may hold one: libpq would
// cut the text there, so "O1\0a" and "O1\0b" would be stored as one order.
TEST(Utf8Check, ARequestTextHoldsNoZeroByte) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"Chinese", "请求中有无效的文本", true},
        {"zero byte inside", std::string("O1\0a", 4), false},
        {"zero byte first", std::string("\0O1", 3), false},
        {"zero byte last", std::string("O1\0", 3), false},
        {"zero byte alone", std::string(1, '\0'), false},
        {"zero byte after Chinese", std::string("订单\0", 7), false},
        {"invalid UTF-8 without a zero byte", "ab\xff", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(protocol::wire::IsValidRequestText(c.text), c.valid) << c.what;
}

TEST(Utf8Check, DecodeCheckedRefusesAZeroByteAnywhereButInBytes) {
    protocol::KV_ImportOrder_Request import;
    import.source = "haixin";
    import.order_ids = {"O1", std::string("O1\0b", 4)};
    protocol::KV_ImportOrder_Request back;
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(import), back),
              protocol::wire::DecodeResult::InvalidText);
    import.order_ids = {"O1", "O2"};
    import.source = std::string("hai\0xin", 7);
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(import), back),
              protocol::wire::DecodeResult::InvalidText);
    import.source = "haixin";
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(import), back),
              protocol::wire::DecodeResult::Complete);
    // The page text of command 36 is bytes, written to a file as they came.
    protocol::KV_AspNetPrint_Request page;
    page.page_text = std::string("<p>\0</p>", 8);
    protocol::KV_AspNetPrint_Request pageBack;
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(page), pageBack),
              protocol::wire::DecodeResult::Complete);
    EXPECT_EQ(pageBack.page_text, page.page_text);
}

TEST(Utf8Check, DecodeCheckedLooksIntoTextsOnly) {
    protocol::KV_Login_Requst m;
    m.account = "\xff";
    EXPECT_FALSE(protocol::wire::TextsValid(m));
    protocol::KV_Login_Requst back;
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(m), back),
              protocol::wire::DecodeResult::InvalidText);
    m.account = "admin";
    EXPECT_EQ(protocol::wire::DecodeChecked(protocol::wire::Encode(m), back),
              protocol::wire::DecodeResult::Complete);
    EXPECT_EQ(protocol::wire::DecodeChecked(std::string_view("\x02\0\0\0ab", 6), back),
              protocol::wire::DecodeResult::EndedEarly);
}
