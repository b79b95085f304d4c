#include "core/Dispatcher.h"

#include <cassert>
#include <memory>
#include <utility>

#include "core/CommandTable.h"
#include "core/LoggedInUsers.h"
#include "mox/Log.h"
#include "mox/Time.h"

Dispatcher::Dispatcher(Ostrel_QueryFromDB& db, LoggedInUsers& users, refdata::ReferenceCaches& refs,
                       PushReply pushReply)
    : db_(db), users_(users), refs_(refs), pushReply_(std::move(pushReply)) {}

void Dispatcher::DispatchCommand(const mox::SharedPtr<CCmdKorvaneRequest>& request,
                                 const ConnectionPtr& connection) {
    assert(request && connection);
    mox::Log::warning("开始查询：%s", mox::Time::now().convertToString(false).c_str());

    const int32_t id = request->commandId;
    const uint32_t connectionNumber = connection->connectionNumber();
    const core::CommandRow* row = core::FindCommandRow(id);
    // Ids that are not commands (or not built yet), and commands of a
    // connection without a logged-in user, get nothing but the two warnings.
    const bool admitted =
        row && row->built() &&
        ((row->flags & core::kBeforeLogin) != 0 || users_.IsConnectionLoggedIn(connectionNumber));
    if (admitted) {
        CommandContext ctx{db_, users_, refs_, connectionNumber};
        core::CommandCall call{ctx, request->packager, row->presetErrorText};
        row->binding.run(*row, call);

        // A login whose connection closed meanwhile is not recorded; its
        // reply is dropped at sending.
        if (call.login && call.errorText.empty() && connection->isOpen()) {
            users_.AddLoggedInUser(call.login->uid, call.login->authority, call.login->repertory,
                                   connectionNumber);
            mox::Log::message("用户uid %d 登录", call.login->uid);
        }
        if (call.hasReply) {
            auto reply = std::make_shared<CCmdKorvaneReply>();
            reply->commandId = id;
            reply->packager = std::move(call.reply);
            pushReply_(ReplyEntry{connection, std::move(reply)});
        }
    }

    mox::Log::warning("结束查询：%s \n", mox::Time::now().convertToString(false).c_str());
}
