#pragma once
// Where the order handlers hand the shipment texts they compose (19, 22).
// The host gives them the notification subsystem's sender behind this face,
// or none while the message service is not configured.
//
// Thread contract: Send and SignName are called on the service lanes; Send
// returns at once and never waits for the network.

#include "core/ShipmentTexts.h"
#include "mox/String.h"

namespace orders {

class ShipmentTextSender {
public:
    virtual ~ShipmentTextSender() = default;
    virtual mox::String_T SignName() const = 0;
    virtual void Send(core::ShipmentText text) = 0;
};

}  // namespace orders
