#pragma once
// What the tests of the stock record books share: the handler call with the
// command's preset, and a small catalogue of items, shippers and
// warehouses.

#include <string>

#include "RefTestDb.h"
#include "stock/StockHandlers.h"

namespace stocktest {

using Rows = std::vector<std::vector<std::string>>;

// Runs a handler as the dispatcher does, with the error text preset as the
// command list says.
template <class Req, class Reply>
mox::String_T Call(reftest::RefTestDb& t,
                   void (*handler)(core::CommandContext&, const Req&, Reply&, mox::String_T&),
                   const Req& request, Reply& reply) {
    mox::String_T errorText = reftest::PresetOf<Req, Reply>();
    handler(t.ctx(), request, reply, errorText);
    return errorText;
}

// The same for a handler of the stock family's object, built with the
// test's serial locks and no corrections.
template <class Req, class Reply>
mox::String_T Call(reftest::RefTestDb& t,
                   void (stock::Handlers::*handler)(core::CommandContext&, const Req&, Reply&,
                                                    mox::String_T&) const,
                   const Req& request, Reply& reply) {
    const stock::Handlers handlers({}, t.locks);
    mox::String_T errorText = reftest::PresetOf<Req, Reply>();
    (handlers.*handler)(t.ctx(), request, reply, errorText);
    return errorText;
}

template <class Req, class Reply>
mox::String_T Call(reftest::RefTestDb& t,
                   void (*handler)(core::CommandContext&, const Req&, Reply&, mox::String_T&),
                   const Req& request) {
    Reply reply;
    return Call(t, handler, request, reply);
}

template <class Req, class Reply>
mox::String_T Call(reftest::RefTestDb& t,
                   void (stock::Handlers::*handler)(core::CommandContext&, const Req&, Reply&,
                                                    mox::String_T&) const,
                   const Req& request) {
    Reply reply;
    return Call(t, handler, request, reply);
}

// Items CUP (杯) and LID (杯盖), shippers sf (顺丰) and jiajia (佳佳),
// warehouses 1 (苏州仓) and 2 (上海仓).
void SeedCatalogue(reftest::RefTestDb& t);

// Today's send-number prefix, year-MM-DD.
std::string TodayPrefix();

}  // namespace stocktest
