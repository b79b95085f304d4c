#pragma once
// The two steps every end-to-end test of a command takes: a session logged in
// as a test user, and one command with its reply (a failed expectation when
// no reply arrives).

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "cli/ClientSession.h"

namespace korvane::test {

inline constexpr int kReplyMs = 10000;  // safety net only

inline cli::ClientSession LoggedIn(const ServerFixture& server, const TestUser& user) {
    cli::ClientSession session(server.connect());
    EXPECT_TRUE(session.client().isConnected()) << session.client().error();
    auto reply = session.login(user.account, user.password, kReplyMs);
    EXPECT_TRUE(reply && (*reply)["error_text"] == "") << user.account;
    return session;
}

inline nlohmann::ordered_json Call(cli::ClientSession& session, int id,
                                   nlohmann::ordered_json request) {
    auto reply = session.call(id, std::move(request), kReplyMs);
    EXPECT_TRUE(reply.has_value()) << "no reply to command " << id;
    return reply.value_or(nlohmann::ordered_json::object());
}

}  // namespace korvane::test
