#include "core/Dispatcher.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/LoggedInUsers.h"
#include "core/OffLaneWork.h"
#include "core/ReferenceCaches.h"
#include "mox/Log.h"
#include "mox/LogThrottle.h"
#include "mox/Time.h"

namespace core {

const CommandRow* FindCommandRow(std::span<const CommandRow> table, int32_t id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const CommandRow& row, int32_t v) { return row.id < v; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

namespace {
// The reply to a request larger than the connection may send.
constexpr const char* kRequestTooLarge = "请求过大";
}  // namespace

Dispatcher::Dispatcher(std::span<const core::CommandRow> table, db::Ostrel_QueryFromDB& db,
                       LoggedInUsers& users, core::ReferenceCaches& refs, ServerPaths paths,
                       PushReply pushReply, const core::HandlerObjects* objects)
    : table_(table),
      db_(db),
      users_(users),
      refs_(refs),
      paths_(std::move(paths)),
      pushReply_(std::move(pushReply)),
      objects_(objects),
      stats_(table) {
    assert(std::is_sorted(table_.begin(), table_.end(),
                          [](const auto& a, const auto& b) { return a.id < b.id; }));
    // Found at start-up rather than by the first request of the command.
    for (const core::CommandRow& row : table_) {
        if (!row.built() || !row.binding.family)
            continue;
        if (!objects_ || !objects_->Has(row.binding.family()))
            throw std::invalid_argument("the handler object of command " + std::to_string(row.id) +
                                        " was not built");
    }
}

CommandContext Dispatcher::contextFor(const net::ConnectionPtr& connection) {
    return CommandContext{
        db_, users_, refs_, paths_, connection->connectionNumber(), connection->peerAddress()};
}

std::shared_ptr<Dispatcher::HandedOff> Dispatcher::DispatchCommand(
    const mox::SharedPtr<protocol::CCmdKorvaneRequest>& request,
    const net::ConnectionPtr& connection) {
    assert(request && connection);
    const int32_t id = request->commandId;
    const uint32_t connectionNumber = connection->connectionNumber();
    const core::CommandRow* row = core::FindCommandRow(table_, id);
    // Ids that are not commands (or not built yet), and commands of a
    // connection without a logged-in user, get nothing but the two warnings.
    // A closed connection counts as logged out from the moment it closed,
    // although its users leave the list only when its loss, queued behind
    // this request, is reached.
    const bool loggedIn = connection->isOpen() && users_.IsConnectionLoggedIn(connectionNumber);
    const bool admitted =
        row && row->built() && ((row->flags & core::kBeforeLogin) != 0 || loggedIn);
    if (!admitted) {
        mox::MutexLock lock(statsLock_);
        if (row && row->built())
            stats_.RecordRefused();
        else
            stats_.RecordNotCommand();
    }
    // Whatever such a connection sends, its lines (the statements' ones
    // included) keep to the budget.
    mox::LogBudget::Scope budget(loggedIn ? nullptr : logBudget_, connectionNumber);
    // A connection without a login may send refused requests as fast as it
    // likes; their two lines are written once a second, with a count.
    uint64_t heldBack = 0;
    if (!admitted && !loggedIn &&
        !refusedBeforeLogin_.admit(connectionNumber, "requests refused before a login", heldBack))
        return nullptr;
    mox::Log::warning("开始查询：%s%s", mox::Time::now().convertToString(false).c_str(),
                      mox::LogThrottle::HeldBackSuffix(heldBack).c_str());

    if (admitted) {
        const auto started = std::chrono::steady_clock::now();
        CommandContext ctx = contextFor(connection);
        core::CommandCall call{ctx, request->packager, row->presetErrorText};
        if (handOff_)
            ctx.offLane = &call.offLane;
        call.objects = objects_;
        if (request->oversizedBytes > 0)
            call.refusal = kRequestTooLarge;
        else
            refs_.RefreshStale(db_);
        row->binding.run(*row, call);
        if (call.offLane) {
            auto rest = std::make_shared<HandedOff>();
            rest->row = row;
            rest->started = started;
            rest->work = std::move(call.offLane);
            return rest;
        }
        finishCall(*row, call, connection, started, budget);
    }

    mox::Log::warning("结束查询：%s \n", mox::Time::now().convertToString(false).c_str());
    return nullptr;
}

void Dispatcher::Resume(HandedOff& rest,
                        const mox::SharedPtr<protocol::CCmdKorvaneRequest>& request,
                        const net::ConnectionPtr& connection) {
    assert(rest.row && rest.work && request && connection);
    const uint32_t connectionNumber = connection->connectionNumber();
    const bool loggedIn = connection->isOpen() && users_.IsConnectionLoggedIn(connectionNumber);
    mox::LogBudget::Scope budget(loggedIn ? nullptr : logBudget_, connectionNumber);
    CommandContext ctx = contextFor(connection);
    core::CommandCall call{ctx, request->packager, rest.row->presetErrorText};
    call.objects = objects_;
    rest.work->Finish(call);
    finishCall(*rest.row, call, connection, rest.started, budget);
    mox::Log::warning("结束查询：%s \n", mox::Time::now().convertToString(false).c_str());
}

void Dispatcher::finishCall(const core::CommandRow& row, core::CommandCall& call,
                            const net::ConnectionPtr& connection,
                            std::chrono::steady_clock::time_point started,
                            mox::LogBudget::Scope& budget) {
    // A login whose connection closed meanwhile is not recorded; its
    // reply is dropped at sending. The loss is handled on a lane too, after
    // this request (the connection's entries run one at a time), so the
    // test and the recording cannot be split by a logout; and a number is
    // never given to a second connection, so no record can outlive its own.
    const uint32_t connectionNumber = connection->connectionNumber();
    if (call.login && call.errorText.empty() && connection->isOpen()) {
        users_.AddLoggedInUser(call.login->uid, call.login->authority, call.login->repertory,
                               connectionNumber, call.login->account, connection->peerAddress(),
                               call.login->repertoryName);
        connection->MarkLoggedIn();
        budget.release();
        mox::Log::message("用户uid %d 登录", call.login->uid);
    }
    if (call.hasReply) {
        auto reply = std::make_shared<protocol::CCmdKorvaneReply>();
        reply->commandId = row.id;
        reply->packager = std::move(call.reply);
        net::ReplyEntry entry;
        entry.connection = connection;
        entry.envelope = std::move(reply);
        pushReply_(std::move(entry));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    mox::MutexLock lock(statsLock_);
    stats_.RecordRun(static_cast<std::size_t>(&row - table_.data()), took.count(), call.hasReply);
}

core::CommandStats Dispatcher::stats() const {
    mox::MutexLock lock(statsLock_);
    return stats_;
}

void Dispatcher::ReportHeldBack() {
    refusedBeforeLogin_.reportHeldBack();
    if (logBudget_)
        logBudget_->reportHeldBack();
}

}  // namespace core
