#pragma once
// The handler families of the command table that need more than the
// command's context, each built once with what it needs: the login with the
// count of failed logins, stock with its options and the serial locks,
// orders with its options, the serial locks and the shipment text sender.
// The lanes find them through objects().
//
// Thread contract: made on the service thread before the lanes start, and
// destroyed after they stop; const in between, read by every lane.

#include "core/CheckLoginMessage.h"
#include "core/HandlerObjects.h"
#include "core/SerialLocks.h"
#include "orders/OrderHandlers.h"
#include "stock/StockHandlers.h"

namespace core {
class LoginThrottle;
}

namespace host {

class CommandHandlers {
public:
    // What the families are built from; every pointer and reference must
    // outlive the object.
    struct Needs {
        stock::Options stock;
        orders::Options orders;
        core::SerialLocks& locks;
        core::LoginThrottle* loginThrottle = nullptr;  // none: logins are not limited
        orders::ShipmentTextSender* texts = nullptr;   // none: no shipment text is sent
    };

    explicit CommandHandlers(Needs needs);
    CommandHandlers(const CommandHandlers&) = delete;
    CommandHandlers& operator=(const CommandHandlers&) = delete;

    const core::HandlerObjects& objects() const { return objects_; }

private:
    const core::LoginHandler login_;
    const stock::Handlers stock_;
    const orders::Handlers orders_;
    core::HandlerObjects objects_;
};

}  // namespace host
