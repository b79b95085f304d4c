#pragma once
// How a row of the command table reaches its handler. A row names the
// command and its handler and takes every other fact (log text, message
// types, preset error text, flags) from the protocol's command list:
//
//   Handle<5, &refdata::HandleGoodsTable>(),
//
// The handler's parameters must be the command's message types (checked at
// compile time). A handler that needs more than the context (options, a
// shared lock, a sender) is a const member function of its family's object,
// which the host builds and lists in HandlerObjects:
//
//   Handle<14, &stock::Handlers::StockQuery>(),
//
// A row whose handler is still to come:
//
//   NotYetBuilt<9>(),
//
// Handler shapes, for a free function and the same for a const member
// (errorText is the dispatcher's error text, copied into the reply's error
// text field afterwards):
//   common   void (CommandContext&, const Req&, Reply&, mox::String_T& errorText)
//   no error void (CommandContext&, const Req&, Reply&)              (reply without error text)
//   no req.  void (CommandContext&, Reply&, mox::String_T& errorText) (command without request)
//   notice   void (CommandContext&, const Notice&)                    (no reply at all)
//   login    void (CommandContext&, const Req&, Reply&, int32_t& repertory, mox::String_T&)
//
// Everything here runs on a service lane, inside DispatchCommand (or, for
// the rest of a login handed off the lanes, inside Dispatcher::Resume).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/CommandContext.h"
#include "core/HandlerObjects.h"
#include "core/OffLaneWork.h"
#include "mox/Log.h"
#include "mox/String.h"
#include "protocol/CommandMessages.h"

namespace core {

using protocol::wire::kBeforeLogin;
using protocol::wire::kCommon;
using protocol::wire::kLogAfterDecode;

struct CommandRow;

// The error text of a request holding a text that is not valid UTF-8 or that
// holds a zero byte; its handler does not run.
inline constexpr const char* kInvalidText = "请求中有无效的文本";

// One run of one command.
struct CommandCall {
    CommandCall(CommandContext& context, std::string_view requestBytes, const char* preset)
        : ctx(context), request(requestBytes), errorText(preset) {}

    CommandContext& ctx;
    // Where a member handler's object is found; none: the row's handler must
    // be a free function.
    const HandlerObjects* objects = nullptr;
    std::string_view request;  // the request message's bytes
    mox::String_T errorText;   // preset from the row
    // Set: the handler does not run; the reply carries this error text (a
    // request larger than the connection may send).
    const char* refusal = nullptr;
    bool hasReply = false;
    std::string reply;  // the encoded reply message when hasReply

    // Filled by a login row: what the dispatcher records when errorText ends
    // up empty.
    struct Login {
        int32_t uid = 0;
        int32_t authority = 0;
        int32_t repertory = 0;
        mox::String_T account;
        mox::String_T repertoryName;  // empty: not in the warehouse table
    };
    std::optional<Login> login;
    // Set by a handler that handed its rest off the lanes: nothing above is
    // final until this work's Finish has run, on a lane.
    std::unique_ptr<OffLaneWork> offLane;
};

using RunFn = void (*)(const CommandRow& row, CommandCall& call);

struct CommandBinding {
    std::string_view requestType;  // message class name; "" when there is none
    std::string_view replyType;    // "" when nothing is sent back
    RunFn run;                     // nullptr: not yet built
    // HandlerObjects::KeyOf the handler's family; nullptr for a free function.
    const void* (*family)() = nullptr;
};

struct CommandRow {
    int32_t id;
    const char* logText;
    CommandBinding binding;
    const char* presetErrorText;  // the error text the handler starts with
    unsigned flags = kCommon;     // wire::CommandFlags

    bool built() const { return binding.run != nullptr; }
};

namespace detail {

// A handler as the shapes above see it: the function type without the
// object, and the object's family (void for a free function).
template <class F>
struct HandlerShape;
template <class... A>
struct HandlerShape<void (*)(A...)> {
    using Plain = void (*)(A...);
    using Family = void;
};
template <class H, class... A>
struct HandlerShape<void (H::*)(A...) const> {
    using Plain = void (*)(A...);
    using Family = H;
};

template <auto Fn>
using FamilyOf = typename HandlerShape<decltype(Fn)>::Family;

template <auto Fn>
constexpr auto FamilyKey() -> const void* (*)() {
    if constexpr (std::is_void_v<FamilyOf<Fn>>) {
        return nullptr;
    } else {
        return &HandlerObjects::KeyOf<FamilyOf<Fn>>;
    }
}

template <auto Fn, class... A>
void Invoke(CommandCall& call, A&... args) {
    if constexpr (std::is_void_v<FamilyOf<Fn>>) {
        Fn(call.ctx, args...);
    } else {
        if (!call.objects)
            throw std::logic_error("a member handler ran without the handler objects");
        (call.objects->Get<FamilyOf<Fn>>().*Fn)(call.ctx, args...);
    }
}

// False when a text of the request is not valid UTF-8 or holds a zero byte:
// errorText then says so and the handler must not run.
template <class Req>
[[nodiscard]] bool LogAndDecode(const CommandRow& row, CommandCall& call, Req& req) {
    if (call.refusal) {
        call.errorText = call.refusal;
        return false;
    }
    protocol::wire::DecodeResult decoded = protocol::wire::DecodeResult::Complete;
    if (row.flags & kLogAfterDecode) {
        decoded = protocol::wire::DecodeChecked(call.request, req);
        int userId = 0;
        if constexpr (requires { req.user_id; })
            userId = req.user_id;
        mox::String_T line;
        line.format(row.logText, userId);
        mox::Log::message("%s", line.c_str());
    } else {
        mox::Log::message("%s", row.logText);
        // A message that ends early keeps its defaults; the handler runs anyway.
        decoded = protocol::wire::DecodeChecked(call.request, req);
    }
    if (decoded != protocol::wire::DecodeResult::InvalidText)
        return true;
    call.errorText = kInvalidText;
    return false;
}

template <class Reply>
void FinishReply(CommandCall& call, Reply& reply) {
    if constexpr (requires { reply.error_text; })
        reply.error_text = call.errorText;
    call.reply = protocol::wire::Encode(reply);
    call.hasReply = true;
}

template <auto Fn, class Req, class Reply>
void RunCommon(const CommandRow& row, CommandCall& call) {
    Req req;
    Reply reply;
    if (LogAndDecode(row, call, req))
        Invoke<Fn>(call, req, reply, call.errorText);
    FinishReply(call, reply);
}

template <auto Fn, class Req, class Reply>
void RunWithoutErrorText(const CommandRow& row, CommandCall& call) {
    Req req;
    Reply reply;
    // Such a reply has no place for an error text: a request with an invalid
    // text is answered with the reply's defaults.
    if (LogAndDecode(row, call, req))
        Invoke<Fn>(call, req, reply);
    call.reply = protocol::wire::Encode(reply);
    call.hasReply = true;
}

template <auto Fn, class Reply>
void RunWithoutRequest(const CommandRow& row, CommandCall& call) {
    Reply reply;
    if (call.refusal) {
        call.errorText = call.refusal;
    } else {
        mox::Log::message("%s", row.logText);
        Invoke<Fn>(call, reply, call.errorText);
    }
    FinishReply(call, reply);
}

template <auto Fn, class Notice>
void RunNotice(const CommandRow& row, CommandCall& call) {
    Notice notice;
    if (LogAndDecode(row, call, notice))
        Invoke<Fn>(call, notice);
}

// What the dispatcher records of a login, and its reply; also the end of a
// login whose rest ran off the lanes.
template <class Req, class Reply>
void FinishLogin(CommandCall& call, const Req& req, Reply& reply, int32_t repertory) {
    call.login = CommandCall::Login{reply.user_id, reply.authority, repertory, req.account,
                                    reply.warehouse_name};
    FinishReply(call, reply);
}

template <auto Fn, class Req, class Reply>
void RunLogin(const CommandRow& row, CommandCall& call) {
    Req req;
    Reply reply;
    if (!LogAndDecode(row, call, req)) {
        FinishReply(call, reply);
        return;
    }
    int32_t repertory = 0;
    Invoke<Fn>(call, req, reply, repertory, call.errorText);
    // Handed off: the work's Finish ends the call.
    if (!call.offLane)
        FinishLogin(call, req, reply, repertory);
}

template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&, mox::String_T&)) {
    return {Req::kName, Reply::kName, &RunCommon<Fn, Req, Reply>, FamilyKey<Fn>()};
}
template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&)) {
    return {Req::kName, Reply::kName, &RunWithoutErrorText<Fn, Req, Reply>, FamilyKey<Fn>()};
}
template <auto Fn, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, Reply&, mox::String_T&)) {
    return {"", Reply::kName, &RunWithoutRequest<Fn, Reply>, FamilyKey<Fn>()};
}
template <auto Fn, class Notice>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Notice&)) {
    return {Notice::kName, "", &RunNotice<Fn, Notice>, FamilyKey<Fn>()};
}
template <auto Fn, class Req, class Reply>
constexpr CommandBinding Bind(void (*)(CommandContext&, const Req&, Reply&, int32_t&,
                                       mox::String_T&)) {
    return {Req::kName, Reply::kName, &RunLogin<Fn, Req, Reply>, FamilyKey<Fn>()};
}

}  // namespace detail

// The binding of a handler alone, for rows made by hand (tests).
template <auto Fn>
constexpr CommandBinding Bind() {
    return detail::Bind<Fn>(typename detail::HandlerShape<decltype(Fn)>::Plain{});
}

template <class M>
constexpr std::string_view MessageName() {
    if constexpr (std::is_same_v<M, protocol::NoMessage>) {
        return {};
    } else {
        return M::kName;
    }
}

namespace detail {
template <int Id>
constexpr CommandRow Row(CommandBinding binding) {
    using C = protocol::wire::CommandTypes<Id>;
    return {C::kId, C::logText(), binding, C::presetErrorText(), C::kFlags};
}
}  // namespace detail

// The row of command Id with its handler Fn.
template <int Id, auto Fn>
constexpr CommandRow Handle() {
    using C = protocol::wire::CommandTypes<Id>;
    constexpr CommandBinding binding = Bind<Fn>();
    static_assert(binding.requestType == MessageName<typename C::Request>() &&
                      binding.replyType == MessageName<typename C::Reply>(),
                  "the handler's message types are not the command's");
    return detail::Row<Id>(binding);
}

// The row of a command whose handler is not built yet: it is treated like an
// unknown id (no message line, no reply).
template <int Id>
constexpr CommandRow NotYetBuilt() {
    using C = protocol::wire::CommandTypes<Id>;
    return detail::Row<Id>(
        {MessageName<typename C::Request>(), MessageName<typename C::Reply>(), nullptr});
}

}  // namespace core
