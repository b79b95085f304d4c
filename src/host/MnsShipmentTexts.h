#pragma once
// The notification subsystem's sender behind the face the order handlers
// hand their shipment texts to: neither subsystem knows the other.
//
// Thread contract: that of notify::MnsTextSender.

#include <utility>

#include "notify/MnsTextSender.h"
#include "orders/ShipmentTextSender.h"

namespace host {

class MnsShipmentTexts final : public orders::ShipmentTextSender {
public:
    // sender must outlive the object.
    explicit MnsShipmentTexts(notify::MnsTextSender& sender) : sender_(sender) {}

    mox::String_T SignName() const override { return sender_.SignName(); }
    void Send(core::ShipmentText text) override { sender_.Send(std::move(text)); }

private:
    notify::MnsTextSender& sender_;
};

}  // namespace host
