#pragma once
// How a row of the command table reaches its handler. A binding is made from
// the handler function itself; the request and reply types are taken from
// the handler's parameters, so a row names them once:
//
//   {5, "请求or操作物料表", Handle<&refdata::HandleGoodsTable>(), "0"},
//
// and a row whose handler is still to come takes its types from the
// protocol's command list:
//
//   {9, "获取库存！", NotYetBuilt<9>(), "0"},
//
// The command table checks at compile time that every row's types are the
// protocol's.
//
// Handler shapes (errorText is the dispatcher's error text, copied into the
// reply's error text field afterwards):
//   common   void (CommandContext&, const Req&, Reply&, mox::String_T& errorText)
//   no error void (CommandContext&, const Req&, Reply&)              (reply without error text)
//   no req.  void (CommandContext&, Reply&, mox::String_T& errorText) (command without request)
//   notice   void (CommandContext&, const Notice&)                    (no reply at all)
//   login    void (CommandContext&, const Req&, Reply&, int32_t& repertory, mox::String_T&)
//
// Everything here runs on the service thread, inside DispatchCommand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/CommandContext.h"
#include "protocol/CommandMessages.h"
#include "mox/Log.h"
#include "mox/String.h"

namespace core {

// The exceptions to the common pattern, one flag per kind.
enum RowFlags : unsigned {
    kCommon = 0,
    kRecordsLogin = 1u << 0,    // a successful reply adds a logged-in user
    kNoErrorText = 1u << 1,     // the reply carries no error text
    kLogAfterDecode = 1u << 2,  // the log text is a format for the request's user id
    kNoReply = 1u << 3,         // a notice: nothing is sent back
    kInDispatcher = 1u << 4,    // handled by the core itself, not by a subsystem
    kNoRequest = 1u << 5,       // the command carries no request message
    kBeforeLogin = 1u << 6,     // admitted on a connection without a logged-in user
};

struct CommandRow;

// One run of one command.
struct CommandCall {
    CommandCall(CommandContext& context, std::string_view requestBytes, const char* preset)
        : ctx(context), request(requestBytes), errorText(preset) {}

    CommandContext& ctx;
    std::string_view request;  // the request message's bytes
    mox::String_T errorText;   // preset from the row
    bool hasReply = false;
    std::string reply;  // the encoded reply message when hasReply

    // Filled by a login row: what the dispatcher records when errorText ends
    // up empty.
    struct Login {
        int32_t uid = 0;
        int32_t authority = 0;
        int32_t repertory = 0;
    };
    std::optional<Login> login;
};

using RunFn = void (*)(const CommandRow& row, CommandCall& call);

struct CommandBinding {
    std::string_view requestType;  // message class name; "" when there is none
    std::string_view replyType;    // "" when nothing is sent back
    RunFn run;                     // nullptr: not yet built
};

struct CommandRow {
    int32_t id;
    const char* logText;
    CommandBinding binding;
    const char* presetErrorText;  // the error text the handler starts with
    unsigned flags = kCommon;

    bool built() const { return binding.run != nullptr; }
};

namespace detail {

template <class Req>
void LogAndDecode(const CommandRow& row, CommandCall& call, Req& req) {
    if (row.flags & kLogAfterDecode) {
        (void)wire::Decode(call.request, req);
        int userId = 0;
        if constexpr (requires { req.user_id; })
            userId = req.user_id;
        mox::String_T line;
        line.format(row.logText, userId);
        mox::Log::message("%s", line.c_str());
    } else {
        mox::Log::message("%s", row.logText);
        // A message that ends early keeps its defaults; the handler runs anyway.
        (void)wire::Decode(call.request, req);
    }
}

template <class Reply>
void FinishReply(CommandCall& call, Reply& reply) {
    if constexpr (requires { reply.error_text; })
        reply.error_text = call.errorText;
    call.reply = wire::Encode(reply);
    call.hasReply = true;
}

template <auto Fn, class Req, class Reply>
void RunCommon(const CommandRow& row, CommandCall& call) {
    Req req;
    LogAndDecode(row, call, req);
    Reply reply;
    Fn(call.ctx, req, reply, call.errorText);
    FinishReply(call, reply);
}

template <auto Fn, class Req, class Reply>
void RunWithoutErrorText(const CommandRow& row, CommandCall& call) {
    Req req;
    LogAndDecode(row, call, req);
    Reply reply;
    Fn(call.ctx, req, reply);
    call.reply = wire::Encode(reply);
    call.hasReply = true;
}

template <auto Fn, class Reply>
void RunWithoutRequest(const CommandRow& row, CommandCall& call) {
    mox::Log::message("%s", row.logText);
    Reply reply;
    Fn(call.ctx, reply, call.errorText);
    FinishReply(call, reply);
}

template <auto Fn, class Notice>
void RunNotice(const CommandRow& row, CommandCall& call) {
    Notice notice;
    LogAndDecode(row, call, notice);
    Fn(call.ctx, notice);
}

template <auto Fn, class Req, class Reply>
void RunLogin(const CommandRow& row, CommandCall& call) {
    Req req;
    LogAndDecode(row, call, req);
    Reply reply;
    int32_t repertory = 0;
    Fn(call.ctx, req, reply, repertory, call.errorText);
    call.login = CommandCall::Login{reply.user_id, reply.authority, repertory};
    FinishReply(call, reply);
}

template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&, mox::String_T&)) {
    return {Req::kName, Reply::kName, &RunCommon<Fn, Req, Reply>};
}
template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&)) {
    return {Req::kName, Reply::kName, &RunWithoutErrorText<Fn, Req, Reply>};
}
template <auto Fn, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, Reply&, mox::String_T&)) {
    return {"", Reply::kName, &RunWithoutRequest<Fn, Reply>};
}
template <auto Fn, class Notice>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Notice&)) {
    return {Notice::kName, "", &RunNotice<Fn, Notice>};
}
template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&, int32_t&,
                                       mox::String_T&)) {
    return {Req::kName, Reply::kName, &RunLogin<Fn, Req, Reply>};
}

}  // namespace detail

// The binding of a built handler.
template <auto Fn>
constexpr CommandBinding Handle() {
    return detail::Bind<Fn>(Fn);
}

template <class M>
constexpr std::string_view MessageName() {
    if constexpr (std::is_same_v<M, NoMessage>) {
        return {};
    } else {
        return M::kName;
    }
}

// A row whose handler is not built yet: it is treated like an unknown id (no
// message line, no reply). The message types are those of the protocol.
template <int Id>
constexpr CommandBinding NotYetBuilt() {
    using C = wire::CommandTypes<Id>;
    return {MessageName<typename C::Request>(), MessageName<typename C::Reply>(), nullptr};
}

}  // namespace core
