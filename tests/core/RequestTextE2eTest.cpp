// A zero byte in any text of any request, through the real server: the
// database client would cut the text at it, so the request is refused at
// decode like invalid UTF-8 and no statement runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "protocol/CommandMessages.h"

namespace {

using cli::ClientSession;
using korvane::test::ServerFixture;
using korvane::test::ServerOptions;
using json = nlohmann::ordered_json;

constexpr int kReplyMs = 10000;  // safety net only

const std::string kZeroText("O1\0b", 4);

// The fields of one depth from fields[i] on, with a zero byte in every text
// (in lists and records too); texts tells whether there was any.
json WithZeroTexts(const std::vector<protocol::wire::FieldDescription>& fields, std::size_t& i,
                   int depth, bool& texts) {
    json object = json::object();
    while (i < fields.size() && fields[i].depth == depth) {
        const protocol::wire::FieldDescription& field = fields[i++];
        if (field.type == "text" || field.type == "list of text") {
            object[field.name] = field.type == "text" ? json(kZeroText) : json::array({kZeroText});
            texts = true;
        } else if (i < fields.size() && fields[i].depth > depth) {
            const json record = WithZeroTexts(fields, i, depth + 1, texts);
            object[field.name] =
                field.type.rfind("list of ", 0) == 0 ? json::array({record}) : record;
        } else if (field.name == "user_id") {
            object[field.name] = korvane::test::kAdmin.uid;
        }
    }
    return object;
}

// Null when the request carries no text.
json WithZeroTexts(const protocol::wire::MessageType& type) {
    const auto fields = type.fields();
    std::size_t i = 0;
    bool texts = false;
    json request = WithZeroTexts(fields, i, 0, texts);
    return texts ? request : json(nullptr);
}

TEST(RequestTextE2e, AZeroByteInAnyTextOfAnyCommandIsRefusedBeforeAnyStatement) {
    ServerOptions options;
    options.seedSql = korvane::test::SeedShopSql();
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    ClientSession admin = korvane::test::LoggedIn(server, korvane::test::kAdmin);

    // The server writes its log out about once a second: the requests go one
    // after the other and the log is read once, when every command has ended.
    const std::size_t from = server.waitForOutput("结束查询");
    ASSERT_NE(from, std::string::npos);
    const std::size_t endedBefore = server.countInOutput("结束查询");
    std::vector<int> tried;
    for (const protocol::wire::CommandInfo& command : protocol::wire::AllCommands()) {
        if (!command.request)
            continue;
        const json request = WithZeroTexts(*command.request);
        if (request.is_null())
            continue;
        SCOPED_TRACE("command " + std::to_string(command.id) + " " + request.dump());
        tried.push_back(command.id);
        auto& client = admin.client();
        ASSERT_TRUE(client.sendRequest(command.id, cli::RequestBytesFromJson(command.id, request)));
        if (!command.reply)
            continue;
        protocol::CCmdKorvaneReply reply;
        ASSERT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame);
        ASSERT_EQ(reply.commandId, command.id);
        const json answer = cli::ReplyJsonFromBytes(command.id, reply.packager);
        if (answer.contains("error_text")) {
            EXPECT_EQ(answer["error_text"], "请求中有无效的文本");
        }
    }
    std::size_t at = from;
    for (std::size_t k = 0; k < tried.size() && at != std::string::npos; ++k)
        at = server.waitForOutput("结束查询", at);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(server.countInOutput("结束查询"), endedBefore + tried.size());
    const std::string during = server.output().substr(from, at - from);
    for (const char* statement : {"SELECT", "INSERT", "UPDATE", "DELETE"})
        EXPECT_EQ(during.find(statement), std::string::npos) << statement;
    // The walk reached the login, the order import and the shipment.
    for (int id : {2, 33, 19})
        EXPECT_NE(std::find(tried.begin(), tried.end(), id), tried.end()) << id;
    // The session goes on, and the import stored nothing.
    EXPECT_EQ(korvane::test::Call(admin, 16, json::object())["rows"], json::array());
}

}  // namespace
