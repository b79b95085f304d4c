#include "host/CommandHandlers.h"

#include <utility>

namespace host {

CommandHandlers::CommandHandlers(Needs needs)
    : login_(needs.loginThrottle),
      stock_(std::move(needs.stock), needs.locks),
      orders_(needs.orders, needs.locks, needs.texts) {
    objects_.Add(login_).Add(stock_).Add(orders_);
}

}  // namespace host
